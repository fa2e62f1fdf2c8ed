/*
 * Runs the three media test classes in turn under one QGuiApplication and turns their summed
 * failures into exit code 0 or 1.
 */
#include "media_fixture.h"

#include <QGuiApplication>
#include <QTest>

#include <memory>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int failures = 0;
    for (auto* create : {&createMediaCacheTest, &createMediaUploadQueueTest, &createImageProcessingTest}) {
        std::unique_ptr<QObject> test(create());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
