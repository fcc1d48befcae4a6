// main() of headless application tests: a QCoreApplication so that the
// model's signals, timers and coroutines have an event loop to run on.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
