#include "StartUp.h"

#include "AboutDialog.h"
#include "MainWindow.h"
#include "PropertyDialog.h"
#include "SplashScreen.h"

#include <QLabel>

namespace kivee {

void CreateForms()
{
    Form1 = new MainWindow;  // the main window; FormCreate runs now
    Form2 = new PropertyDialog(Form1);
    Form3 = new SplashScreen(Form1);  // its timer starts counting here
    AboutBox = new AboutDialog(Form1);
    AboutBox->ProgramIcon->setPixmap(Form3->Picture->pixmap());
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
