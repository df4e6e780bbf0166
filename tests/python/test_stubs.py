"""One set of arguments everywhere: the module's signatures (inspect.signature
reads them from each docstring's first lines) are the binding's own, the
type stubs beside it name the same functions, arguments and defaults, the
package docstring and each function's docstring list them, the functions
that make blocks share their sampling arguments, and the README and docs/
use no keyword a function does not take."""
import ast
import inspect
import os
import re

import numpy as np
import pytest

import swivlet
from swivlet import _swivlet
from conftest import random_picture

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
STUB = os.path.join(os.path.dirname(_swivlet.__file__), "_swivlet.pyi")
EMPTY = inspect.Parameter.empty
FUNCTIONS = ["straighten", "straighten_many", "read_blocks", "write_blocks", "block_info", "save"]
# Plain Python, typed where they are written rather than in the stubs.
POINT_MAPS = ["to_picture", "to_block"]


def parameters_of_ast(function, drop_self=False):
    """(name, kind, default) of a def in the stub; EMPTY where it has none."""
    args = function.args
    positional = args.posonlyargs + args.args
    defaults = [EMPTY] * (len(positional) - len(args.defaults)) + [
        ast.literal_eval(d) for d in args.defaults]
    found = [(a.arg, inspect.Parameter.POSITIONAL_OR_KEYWORD, d)
             for a, d in zip(positional, defaults)]
    found += [(a.arg, inspect.Parameter.KEYWORD_ONLY, EMPTY if d is None else ast.literal_eval(d))
              for a, d in zip(args.kwonlyargs, args.kw_defaults)]
    return found[1:] if drop_self else found


def parameters_of(obj):
    return [(p.name, p.kind, p.default) for p in inspect.signature(obj).parameters.values()]


def stub_definitions():
    """Each function's defs (several for an overloaded one), and the classes."""
    tree = ast.parse(open(STUB).read())
    functions, classes = {}, {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            functions.setdefault(node.name, []).append(node)
        elif isinstance(node, ast.ClassDef):
            classes[node.name] = node
    return tree, functions, classes


def test_the_stubs_name_every_function_and_class_of_the_module():
    tree, functions, classes = stub_definitions()
    in_module = {n for n in dir(_swivlet) if not n.startswith("__")}
    assert set(functions) | set(classes) == in_module
    assert any(isinstance(n, ast.AnnAssign) and n.target.id == "__version__" for n in tree.body)


def test_each_stub_signature_is_the_modules():
    _, functions, _ = stub_definitions()
    for name, defs in functions.items():
        actual = parameters_of(getattr(_swivlet, name))
        for stub in map(parameters_of_ast, defs):
            assert [(n, k) for n, k, _ in stub] == [(n, k) for n, k, _ in actual], name
            for (n, _, given), (_, _, default) in zip(stub, actual):
                # An overload may require what the module defaults, to narrow
                # what comes back; a default it states is the module's.
                assert given == default or (given is EMPTY and len(defs) > 1), (name, n)
        for position, (n, _, default) in enumerate(actual):
            assert any(parameters_of_ast(d)[position][2] == default for d in defs), (name, n)


def test_the_stub_class_is_the_modules():
    _, _, classes = stub_definitions()
    [stub] = classes.values()
    members = {n.name: n for n in stub.body if isinstance(n, ast.FunctionDef)}
    assert parameters_of_ast(members.pop("__init__"), drop_self=True) == parameters_of(
        swivlet.PictureBytes)
    assert set(members) == {n for n in dir(swivlet.PictureBytes) if not n.startswith("_")}


def test_write_blocks_takes_what_its_work_takes_with_the_same_types():
    _, functions, _ = stub_definitions()
    [work] = functions["_write_blocks"]
    types = {a.arg: ast.unparse(a.annotation) for a in work.args.args + work.args.kwonlyargs}
    wrapper = inspect.signature(swivlet.write_blocks).parameters
    assert parameters_of(swivlet.write_blocks) == parameters_of(_swivlet._write_blocks)
    for name, parameter in wrapper.items():
        assert parameter.annotation == types[name], name


def listed_signatures(text):
    """name -> parameters of each 'name(...)' entry indented in a docstring."""
    entries, current = [], None
    for line in text.splitlines():
        if re.match(r"    \w+\(", line):
            current = [line.strip()]
            entries.append(current)
        elif current is not None and line.startswith("     "):
            current.append(line.strip())
        else:
            current = None
    listed = {}
    for entry in entries:
        source = " ".join(entry).replace(" -> ", " -> ", 1)
        tree = ast.parse(f"def {source}: ...")
        listed[tree.body[0].name] = parameters_of_ast(tree.body[0])
    return listed


def test_the_package_docstring_lists_each_signature():
    listed = listed_signatures(swivlet.__doc__)
    assert set(listed) == set(FUNCTIONS) | set(POINT_MAPS) | {"PictureBytes", "Slide"}
    for name, parameters in listed.items():
        assert parameters == parameters_of(getattr(swivlet, name)), name


@pytest.mark.parametrize("name", FUNCTIONS + POINT_MAPS)
def test_each_docstring_tells_each_argument_and_no_other(name):
    function = getattr(swivlet, name)
    told = set()
    for names in re.findall(r"^([a-z_]+(?:, [a-z_]+)*): ", function.__doc__, re.MULTILINE):
        told.update(names.split(", "))
    assert told == set(inspect.signature(function).parameters)


ARRAY_FUNCTIONS = ["straighten", "straighten_many", "read_blocks"]
SAMPLING = {"fill": None, "interpolation": "nearest"}


@pytest.mark.parametrize("name", ["straighten", "straighten_many", "read_blocks", "write_blocks"])
def test_the_functions_that_make_blocks_take_the_same_sampling_arguments(name):
    parameters = inspect.signature(getattr(swivlet, name)).parameters
    wanted = dict(SAMPLING, **({"channel_order": "rgb"} if name in ARRAY_FUNCTIONS else {}))
    for argument, default in wanted.items():
        assert parameters[argument].kind == inspect.Parameter.KEYWORD_ONLY, argument
        assert parameters[argument].default == default, argument


def documents():
    yield os.path.join(ROOT, "README.md")
    folder = os.path.join(ROOT, "docs")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".md"):
            yield os.path.join(folder, name)


CALL = re.compile(r"\b(" + "|".join(FUNCTIONS) + r"|PictureBytes)\(((?:[^()]|\([^()]*\))*)\)")


def test_the_readme_and_docs_use_only_keywords_the_functions_take():
    seen = 0
    for path in documents():
        for name, arguments in CALL.findall(open(path).read()):
            taken = inspect.signature(getattr(swivlet, name)).parameters
            for keyword in re.findall(r"\b(\w+)=(?!=)", arguments):
                assert keyword in taken, f"{os.path.relpath(path, ROOT)}: {name}({keyword}=)"
                seen += 1
    assert seen > 0


PICTURE = random_picture(30, 40, seed=4)
EDGES = [(5, 25, 20, 15), (30, 5, 2, 20)]


def file_calls(folder):
    path = folder / "picture.png"
    swivlet.save(PICTURE, path)
    block = swivlet.straighten(PICTURE, EDGES[0])
    count = iter(range(1000))

    def written(**options):
        outputs = [folder / f"w{next(count)}-{k}.png" for k in range(len(EDGES))]
        results = swivlet.write_blocks(path, EDGES, outputs, **options)
        return [dict(r, output=None) for r in results], [o.read_bytes() for o in outputs]

    def saved(**options):
        out = folder / f"s{next(count)}.jpg"
        swivlet.save(block, out, **options)
        return out.read_bytes()

    return {
        "straighten": lambda **o: swivlet.straighten(PICTURE, EDGES[0], **o),
        "straighten_many": lambda **o: swivlet.straighten_many(PICTURE, EDGES, **o),
        "read_blocks": lambda **o: swivlet.read_blocks(path, EDGES, **o),
        "write_blocks": written,
        "block_info": lambda **o: swivlet.block_info(40, 30, EDGES[0], **o),
        "save": saved,
    }


def same(a, b):
    if isinstance(a, np.ndarray):
        return isinstance(b, np.ndarray) and a.dtype == b.dtype and np.array_equal(a, b)
    if isinstance(a, (list, tuple)):
        return type(a) is type(b) and len(a) == len(b) and all(map(same, a, b))
    return a == b


def test_each_default_a_signature_states_is_the_one_the_function_takes(tmp_path):
    for name, call in file_calls(tmp_path).items():
        plain = call()
        for parameter in inspect.signature(getattr(swivlet, name)).parameters.values():
            if parameter.default is not EMPTY:
                assert same(call(**{parameter.name: parameter.default}), plain), (
                    name, parameter.name)
