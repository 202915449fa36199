#pragma once
// Opening the main forms once a company is open, and the program's start.
namespace travesa::shell {

// The backdrop (created when missing), the main bar and the issued-invoice
// browser; the main bar gets the focus.
void openMainForms();

// The fiscal-regime dialog, shown instead of the main forms while the
// company has no regime.
void showRegimenDialog();

// Registers the openers of the forms the main bar opens.
void registerForms();

// Program entry: the splash first (shown), then the windows that live for
// the whole run, created hidden.
void startTravesa();

// Releases every window and the data module (end of the program, tests).
void stopTravesa();

}  // namespace travesa::shell
