// Asking whether an image list found away from its images' old folder, or a list that could
// not be written beside its sequence, should be written (again), and where. Shot set-up calls
// it on the main thread right after the reader was acquired for the user's choice.
#include <string>

#include "foundation/ui_services.h"
#include "imaging/readers/ifl_reader.h"

namespace molt {

int32_t IFLReader::ConfirmRelocation(void*, StringBuf& file_name) {
  if (rewriteState == 0) return 0;
  uint32_t buttons = kMbOkCancel;
  if (rewriteState == 1) {
    const int32_t answer =
        Ui().ShowMessage(kRewriteQuestion, kTitle, kMbYesNoCancel | kMbIconQuestion);
    if (answer == kIdCancel) return -1;
    if (answer == kIdNo) return 0;
    if (WriteList(rewriteName.Text())) return 0;
    buttons = kMbYesNoCancel;
  }
  for (;;) {
    const int32_t answer = Ui().ShowMessage(kCannotWrite, kTitle, buttons | kMbIconQuestion);
    if (answer == kIdCancel) return -1;
    if (answer == kIdNo) return 0;
    FileChoice choice;
    choice.save = true;
    choice.path = rewriteName.Text();
    choice.filter = std::string("IFL File") + '\0' + "*.ifl" + '\0' + '\0';
    choice.title = "Select IFL to create";
    choice.default_ext = "ifl";
    if (!Ui().ChooseFile(choice)) return 0;
    if (WriteList(choice.path.c_str())) {
      file_name.AssignText(choice.path.c_str());
      return 1;
    }
  }
}

}  // namespace molt
