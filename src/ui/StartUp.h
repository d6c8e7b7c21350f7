// Creating and ending the program's four windows.
#pragma once

namespace kivee {

// Creates Form1, Form2, Form3 and AboutBox in this order, hidden, and copies
// the splash picture into the About box.
void CreateForms();
// Destroys them again (the end of the program, and between tests).
void DestroyForms();

} // namespace kivee
