#include "shell/frame.h"

#include "runtime/gui/runtime.h"
#include "windows/app_frame.h"
#include "windows/catalog.h"

namespace fleetscan::shell {
namespace {

// Written by the module initialiser, read by MAIN to open the frame.
rt::WindowHandle frameHandle = 0;

// The procedure of an accepted toolbar button, else nothing. The equate is
// tested before the event, and each button's test asks for the event.
Procedure ProcedureOfCurrentEvent(const ToolbarProcedures& procedures) {
  using namespace windows::app_frame;
  const rt::Equate control = rt::CurrentControl();
  if (control == kCreateButton && rt::CurrentEvent() == rt::kEventAccepted) return procedures.create;
  if (control == kFleetscanButton && rt::CurrentEvent() == rt::kEventAccepted) return procedures.search;
  if (control == kInfoButton && rt::CurrentEvent() == rt::kEventAccepted) return procedures.info;
  return nullptr;
}

}  // namespace

void InitialiseModule() {
  rt::UseWindowCatalog(windows::ProgramWindows());
  rt::BindWindow(rt::kBindFrame, frameHandle, windows::kModuleId, windows::app_frame::kId);
}

void MAIN(const ToolbarProcedures& procedures) {
  rt::PrepareFrame();
  rt::OpenWindow(frameHandle);
  rt::BeginEventLoop();
  do {
    if (const Procedure procedure = ProcedureOfCurrentEvent(procedures)) procedure();
  } while (rt::NextEvent(rt::kLoopNormal) == 0);
}

}  // namespace fleetscan::shell
