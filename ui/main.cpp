#include <QIcon>

#include "ui/Application.h"
#include "ui/Warwindow.h"

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    application.setApplicationName("kelmora");
    application.setApplicationDisplayName("Моделирование");
    application.setDesktopFileName("kelmora");
    application.setWindowIcon(QIcon(":/icons/kelmora.svg"));
    InstallUiCallsHook();
    int result = 0;
    {
        TMainWindow window;
        window.show();
        result = application.exec();
    }
    TUiCalls::Uninstall();
    return result;
}
