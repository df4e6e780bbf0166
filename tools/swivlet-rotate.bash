# bash completion for swivlet-rotate: its options, picture files after
# --picture, lists and outputs after --edges, --boxes and -o, the box formats
# after --box-format, the formats after
# --format, --interpolation, --warp and --angle-convention, nothing after --start, --quality, --max-megapixels, --page, --level, --mpp, --magnification, --fill, --depth, --margin and the size options. Installed where bash-completion looks for it by the command's name;
# works without bash-completion too (source it).

_swivlet_rotate() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=""
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
    local options="--picture --output -o --format --quality --interpolation --fill --edges --start --page --level --mpp --magnification --slide-info --info --direction --ignore-orientation --quiet -q --max-megapixels --boxes --box-format --depth --quad --rect --angle-convention --warp --margin --size --height --width --max-width --scale --antialias --corners --version --help -h"

    # --name=VALUE: complete the value as if it were a word of its own. Bash
    # splits such a word at the '=' (COMP_WORDBREAKS), or leaves it whole.
    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
    elif [[ $cur == = && $prev == --* ]]; then
        cur=""
    elif [[ $prev == = && $COMP_CWORD -gt 1 ]]; then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    fi

    local IFS=$'\n'
    case $prev in
        --picture)
            # Pictures and folders to look in; "-" reads standard input.
            compopt -o filenames 2>/dev/null
            local name
            COMPREPLY=()
            for name in $(compgen -f -- "$cur"); do
                if [[ -d $name ]]; then
                    COMPREPLY+=("$name")
                else
                    case ${name,,} in *.jpg|*.jpeg|*.png|*.tif|*.tiff|*.webp|*.heic|*.heif|*.avif|*.jxl) COMPREPLY+=("$name") ;; esac
                fi
            done
            return ;;
        --edges|--boxes|--output|-o)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --format)
            COMPREPLY=($(compgen -W $'png\nppm\njpeg\nwebp' -- "$cur"))
            return ;;
        --interpolation)
            COMPREPLY=($(compgen -W $'nearest\nbilinear\nbicubic' -- "$cur"))
            return ;;
        --box-format)
            COMPREPLY=($(compgen -W $'edge-depth\nquad\nrect\ndota\nyolo-obb' -- "$cur"))
            return ;;
        --warp)
            COMPREPLY=($(compgen -W $'affine\nperspective' -- "$cur"))
            return ;;
        --angle-convention)
            COMPREPLY=($(compgen -W $'opencv\nccw-degrees\ncw-radians' -- "$cur"))
            return ;;
        --antialias)
            COMPREPLY=($(compgen -W $'auto\noff' -- "$cur"))
            return ;;
        --corners)
            COMPREPLY=($(compgen -W $'opencv' -- "$cur"))
            return ;;
        --start|--quality|--max-megapixels|--page|--level|--mpp|--magnification|--fill|--depth|--margin|--size|--height|--width|--max-width|--scale)
            COMPREPLY=()
            return ;;
    esac
    if [[ $cur == -* && ! $cur =~ ^-[0-9] ]]; then
        IFS=$' \t\n'
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    fi
}

complete -F _swivlet_rotate swivlet-rotate
