#include "StartUp.h"

#include "about.h"
#include "editor.h"
#include "editwin.h"
#include "splash.h"

#include <QLabel>

namespace kivee {

void CreateForms()
{
    Form1 = new TForm1;  // the main window; FormCreate runs now
    Form2 = new TForm2(Form1);
    Form3 = new TForm3(Form1);  // its timer starts counting here
    AboutBox = new TAboutBox(Form1);
    AboutBox->ProgramIcon->setPixmap(Form3->Image1->pixmap());
}

void DestroyForms()
{
    delete Form1;  // owns the other three
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    AboutBox = nullptr;
}

} // namespace kivee
