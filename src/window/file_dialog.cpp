/*
 * Runs the open or save dialog from the held name; a confirmed choice replaces it.
 */
#include "file_dialog.h"

#include "user_dialogs.h"

bool FileDialog::execute() {
    auto chosen = kind_ == Kind::Open ? dialogs_.open_file(owner_, file_name_)
                                      : dialogs_.save_file(owner_, file_name_);
    if (!chosen) {
        return false;
    }
    file_name_ = *chosen;
    return true;
}
