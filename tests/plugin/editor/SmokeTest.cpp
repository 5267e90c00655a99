// The window opens on a fresh processor and closes again.
#include "Support.h"

TEST(EditorSmoke, OpensAtItsOpeningSizeAndCloses)
{
    edtest::Window w;
    ASSERT_NE(w.editor, nullptr);
    EXPECT_EQ(w.editor->getWidth(), 1280);
    EXPECT_EQ(w.editor->getHeight(), 900);
}
