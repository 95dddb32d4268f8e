// Replays one fuzz target's corpus through its entry point in every build, so a finding once
// fixed stays fixed even where no fuzzer runs. Built once per target, with its corpus folder.

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

class TestFuzzCorpus : public QObject {
    Q_OBJECT

private slots:
    void replay()
    {
        const QDir corpus(QStringLiteral(PELORA_FUZZ_CORPUS));
        const QStringList files = corpus.entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            qInfo("%s", qPrintable(name));
            QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                            static_cast<size_t>(bytes.size())),
                     0);
        }
    }
};

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "testFuzzCorpus.moc"
