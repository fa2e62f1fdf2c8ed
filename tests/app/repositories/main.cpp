/*
 * Runs the repository test objects one after another in a single process and exits with 1 if there
 * were failures, otherwise 0.
 */
#include "repository_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    for (auto* create : {&createSequenceRepositoryTest, &createSubjectGroupRepositoryTest, &createTeachingScopeTest}) {
        std::unique_ptr<QObject> test(create());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
