/*
 * Fills a libjpeg error manager with handlers that record a failure in the JpegTrap and jump back
 * to Guarded, where ThrowCaught turns the record into an exception.
 */
#include "jpeg_trap.h"

#include "exception.h"

namespace {

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
  JpegTrap& trap = TrapOf(cinfo);
  trap.code = cinfo->err->msg_code;
  if (trap.fileRules) cinfo->err->format_message(cinfo, trap.text);
  std::longjmp(trap.jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  JpegTrap& trap = TrapOf(cinfo);
  if (trap.fileRules) {
    trap.warning = true;
    // Does not return, so under fileRules the first warning ends the call and is never tallied
    // below.
    ErrorExit(cinfo);
  }
  if (trap.warnings++ == 0) trap.firstWarningCode = cinfo->err->msg_code;
}

void OutputMessage(j_common_ptr) {}

}  // namespace

jpeg_error_mgr* JpegTrapManager(JpegTrap& trap) {
  // Fills in every default handler, so it must precede the three replacements.
  jpeg_std_error(&trap.manager);
  trap.manager.error_exit = ErrorExit;
  trap.manager.emit_message = EmitMessage;
  trap.manager.output_message = OutputMessage;
  return &trap.manager;
}

JpegTrap& TrapOf(j_common_ptr cinfo) { return *reinterpret_cast<JpegTrap*>(cinfo->err); }

void JumpOut(j_common_ptr cinfo) { std::longjmp(TrapOf(cinfo).jump, 1); }

void ThrowCaught(const JpegTrap& trap) {
  // Checked first because JumpOut sets no library code.
  if (!trap.own.empty()) throw Exception(trap.own);
  if (trap.fileRules) throw EJPEG(trap.code, trap.text, trap.warning);
  throw EJPEG(trap.code);
}
