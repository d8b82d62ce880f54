#include <gtest/gtest-spi.h>

#include "window_fixture.h"

namespace {

using ScriptedDialogsTest = WindowTest;

// A dialog the test did not expect fails the test where it runs, and the
// command goes on as if the person had cancelled: no error box appears that
// the test did not cause.
TEST_F(ScriptedDialogsTest, AnUnscriptedDialogFailsTheTestAndIsCancelled) {
    EXPECT_NONFATAL_FAILURE(form->Button2->click(), "no answer scripted for the open dialog");
    EXPECT_NONFATAL_FAILURE(form->Button4->click(), "no answer scripted for the save dialog");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(form->OpenDialog1.file_name().isEmpty());
    EXPECT_EQ(form->status_text(), QString());
}

}  // namespace
