// Reaches the window's two private toggle callbacks for the page tests, which wire them where the
// window's constructor does not yet: an explicit instantiation may name a private member and hand
// it to a friend function.
#include "PagesSupport.h"

namespace pagestest
{
namespace
{
struct ExtendedTag
{
};
struct MonoLegatoTag
{
};
void (VrEditor::*memberOf(ExtendedTag))();
void (VrEditor::*memberOf(MonoLegatoTag))();

template <typename Tag, void (VrEditor::*Member)()>
struct Expose
{
    friend void (VrEditor::*memberOf(Tag))() { return Member; }
};
template struct Expose<ExtendedTag, &VrEditor::extendedToggleClicked>;
template struct Expose<MonoLegatoTag, &VrEditor::monoLegatoToggleClicked>;
} // namespace

void extendedToggleClicked(VrEditor& editor) { (editor.*memberOf(ExtendedTag{}))(); }
void monoLegatoToggleClicked(VrEditor& editor) { (editor.*memberOf(MonoLegatoTag{}))(); }
} // namespace pagestest
