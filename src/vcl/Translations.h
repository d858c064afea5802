#pragma once

namespace vcl {

// Makes the toolkit's own texts Spanish (the buttons, titles and prompts of
// its standard dialogs: files, printing, message boxes), from the toolkit's
// translations as the Debian package qt6-translations-l10n installs them.
// Every program calls it once its QApplication exists; later calls do
// nothing. Answers whether the Spanish texts are in use; without them (the
// package missing, no application yet) the toolkit keeps its English.
bool installToolkitTranslations();

}  // namespace vcl
