#pragma once
// The catalogue and user forms of the main bar: their openers, their release
// at the end of the program, and the hidden stamp-credit client form.
namespace travesa::shell {

void registerCatalogueForms();
void releaseCatalogueForms();
// The stamp-credit client's form, created hidden at start.
void createStampCreditForm();

}  // namespace travesa::shell
