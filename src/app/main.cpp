// Entry point; the shell replaces this placeholder window.
#include "service/AppInfo.h"

#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Vellumtide %s\n", std::string(vt::AppInfo::version()).c_str());
        return 0;
    }
    QApplication app(argc, argv);
    QLabel label("Vellumtide");
    label.show();
    return app.exec();
}
