// libjpeg's fatal errors as exceptions, for the decoder and the block writer
// alike. The library reports a fatal error by calling error_exit, which must
// not return: the trap's error_exit jumps back to the one setjmp, in Guarded,
// which throws. The library's state belongs to the caller's object, whose
// destructor frees it however far the library got, so every path frees it.
// Only for imaging's own sources that call libjpeg; knows nothing of Qt.
#pragma once
#include <csetjmp>
#include <cstdio>  // jpeglib.h wants FILE declared
#include <string>

#include <jpeglib.h>

struct JpegTrap {
  jpeg_error_mgr manager;  // first: the library hands back a pointer to it
  std::jmp_buf jump;
  int code = 0;  // the library's message code of the failure
  // Picture files: the library's text comes along, and a warning is fatal.
  bool fileRules = false;
  bool warning = false;  // the failure was a warning, under fileRules
  char text[JMSG_LENGTH_MAX] = {};
  // Warnings let pass (without fileRules): how many, and the first one's code.
  int warnings = 0;
  int firstWarningCode = 0;
  // A failure of our own inside a library callback (a stream, a limit): its
  // message, thrown as it stands.
  std::string own;
};

// The trap's error manager, for the caller's cinfo.err: fatal errors jump to
// Guarded, and no message is ever printed.
jpeg_error_mgr* JpegTrapManager(JpegTrap& trap);

JpegTrap& TrapOf(j_common_ptr cinfo);

// Ends the library call under way from inside one of its callbacks, with the
// message the callback has put in `own`. Nothing alive in the callback's frame
// may need destroying.
[[noreturn]] void JumpOut(j_common_ptr cinfo);

// What the trap caught: Exception(own) for our own failure, otherwise EJPEG
// with the library's code (and, under fileRules, its text and the warning
// flag).
[[noreturn]] void ThrowCaught(const JpegTrap& trap);

// Runs library calls whose fatal errors land back here. The library jumps over
// the frames of `call` only, which must hold nothing that needs destroying.
template <class Call>
void Guarded(JpegTrap& trap, const Call& call) {
  if (setjmp(trap.jump) != 0) ThrowCaught(trap);
  call();
}
