// Records delivered to a factory's system from the journal's outbox: the retry rule on a fake
// clock, then the real programs against a receiver that is down, drops connections, answers
// slowly or refuses, a folder a reader watches, and two programs delivering one journal at once.
#include "Device.h"
#include "FakeClock.h"
#include "Files.h"
#include "Program.h"
#include "HttpReceiver.h"
#include "Postgres.h"
#include "RuntimeDir.h"
#include "TestParts.h"
#include "Wait.h"
#include "delivery/Deliverer.h"
#include "journal/Journal.h"
#include "journal/OutboxOutput.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <deque>

using namespace iap;
using namespace iap::test;

namespace {

// A channel whose tries end as the test says, keeping the key of every record sent.
struct ScriptedChannel final : DeliveryChannel {
    void send(const QByteArray&, const QString& key, Done done) override
    {
        keys << key;
        const DeliveryResult result = script.empty() ? DeliveryResult{DeliveryOutcome::Delivered, {}} : script.front();
        if (!script.empty())
            script.pop_front();
        QMetaObject::invokeMethod(&answers, [result, done] { done(result); }, Qt::QueuedConnection);
    }
    void abandon() override {}
    std::deque<DeliveryResult> script;
    QStringList keys;
    QObject answers;
};

// Records kept with a target, as a run keeps them; their UUIDs in the order kept.
QStringList keep(const QString& location, const QString& target, int count, int resultBytes = 0)
{
    Journal journal(location);
    journal.records().addOutput(std::make_unique<iap::OutboxOutput>(target));
    QStringList uuids;
    for (int i = 0; i < count; ++i) {
        JournalRecord record;
        record.started = record.ended = QDateTime::currentDateTimeUtc();
        record.result = QString::number(i) + QString(resultBytes, u'x');
        record.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!journal.records().append(record).isEmpty())
            return {};
        uuids << record.uuid;
    }
    return uuids;
}

QStringList keysOf(const QString& location)
{
    QString error;
    QStringList uuids;
    for (const JournalRecord& record : Journal(location, Journal::Access::Read).records().matching({}, error))
        uuids << record.uuid;
    return uuids;
}

QStringList asStrings(const QList<QByteArray>& keys)
{
    QStringList strings;
    for (const QByteArray& key : keys)
        strings << QString::fromUtf8(key);
    return strings;
}

}  // namespace

class DeliverTest : public QObject {
    Q_OBJECT

private slots:
    // A failed try waits 1 s, then twice as long each time up to 5 minutes, and its record stays
    // first; a refused record is not tried again and the next goes on; the status tells both.
    void retryRuleOnAFakeClock()
    {
        QTemporaryDir dir;
        const QString location = dir.filePath("journal.sqlite");
        const QStringList kept = keep(location, "http://mes/records", 3);
        QCOMPARE(kept.size(), 3);
        FakeClock clock;
        auto channel = std::make_unique<ScriptedChannel>();
        ScriptedChannel& sent = *channel;
        const DeliveryResult down{DeliveryOutcome::Failed, "503 Service Unavailable"};
        sent.script = {down, down, {DeliveryOutcome::Delivered, {}}, {DeliveryOutcome::Refused, "400 Bad Request: no such line"}};
        QString why;
        Deliverer deliverer(location, *DeliveryTarget::of("http://mes/records", why), std::move(channel), clock);
        QStringList statuses;
        connect(&deliverer, &Deliverer::statusChanged, this, [&](const QString& text) { statuses << text; });
        deliverer.start();
        QVERIFY(clock.advanceUntil([&] { return sent.keys.size() == 1; }, 0));
        clock.advance(999);
        QCOMPARE(sent.keys.size(), 1);
        clock.advance(1);
        QCOMPARE(sent.keys.size(), 2);
        QVERIFY(statuses.last().startsWith("3 records not yet delivered, last try "));
        QVERIFY(statuses.last().endsWith(": 503 Service Unavailable"));
        clock.advance(1999);
        QCOMPARE(sent.keys.size(), 2);
        QVERIFY(clock.advanceUntil([&] { return sent.keys.size() == 5; }, 1));
        QCOMPARE(sent.keys, (QStringList{kept[0], kept[0], kept[0], kept[1], kept[2]}));
        clock.advance(Deliverer::PollMs * 3);
        QCOMPARE(sent.keys.size(), 5);
        QCOMPARE(deliverer.status(), "1 record refused by the receiver: 400 Bad Request: no such line");

        // A receiver down for long is asked every 5 minutes, never less often.
        keep(location, "http://mes/records", 1);
        sent.script.assign(12, down);
        deliverer.nudge();
        QVERIFY(clock.advanceUntil([&] { return sent.keys.size() == 5 + 12; }, 3600000));
        const std::int64_t before = clock.nowMs();
        QVERIFY(clock.advanceUntil([&] { return sent.keys.size() == 5 + 13; }, 3600000));
        QCOMPARE(clock.nowMs() - before, Deliverer::LongestRetryMs);
    }

    // iap-cli program keeps delivering nothing while the receiver is down, drops the connection
    // or answers 503, exits as its run says and leaves the records in the outbox; once the
    // receiver is back they go, in the order kept, each once: a slow answer is waited for, a 400
    // is kept and shown and never sent again, and the next record goes on. The token comes from
    // the environment or a file, never from the command line.
    void programsDeliverThroughAnOutage()
    {
        RuntimeDir runtime;
        QTemporaryDir dir;
        VirtualDevice device(fast());
        QVERIFY(device.start());
        QVERIFY(writeFile(dir.filePath("app.bin"), pattern(PageBytes, 1)) && writeFile(dir.filePath("token"), "from-a-file\n"));
        const QString journal = dir.filePath("journal.sqlite");
        HttpReceiver receiver;
        receiver.script({{0}});
        receiver.answerOtherwise({503});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("IAP_DELIVER_TOKEN", "from-the-environment");
        const QStringList program{"program", "--port", device.linkPath(), "--address", "08004000", "--app", dir.filePath("app.bin"), "--journal", journal,
                                  "--deliver", receiver.url()};
        for (int i = 0; i < 2; ++i) {
            const Finished programmed = runProgram(IAP_CLI_PATH, program, ProgramMs, environment);
            QCOMPARE(programmed.exit, 0);
            QVERIFY2(programmed.err.contains("not yet delivered") && programmed.err.contains("they wait in the journal"), qPrintable(programmed.err));
        }
        const QStringList kept = keysOf(journal);
        QCOMPARE(kept.size(), 2);
        QVERIFY(receiver.delivered().isEmpty() && receiver.requests().size() >= 3);
        const HttpReceiver::Request first = receiver.requests().first();
        QCOMPARE(first.headers["authorization"], "Bearer from-the-environment");
        QCOMPARE(first.headers["content-type"], "application/json");
        QCOMPARE(first.headers["idempotency-key"], kept[0].toUtf8());
        const Finished listed = runProgram(IAP_CLI_PATH, {"journal", "--journal", journal, "--json"});
        QCOMPARE(first.body + '\n', listed.out.left(listed.out.indexOf('\n') + 1).toUtf8());

        receiver.script({{200, 1500}, {400, 0, "no such line"}});
        receiver.answerOtherwise({200});
        QCOMPARE(runProgram(IAP_CLI_PATH, program).exit, 0);
        QCOMPARE(keysOf(journal).size(), 3);
        const QStringList delivered{kept[0], keysOf(journal)[2]};
        WAIT_COMPARE(asStrings(receiver.delivered()), delivered, ProgramMs);
        const qsizetype asked = receiver.requests().size();
        const Finished left = runProgram(IAP_CLI_PATH, {"deliver", "--journal", journal, "--deliver-token-file", dir.filePath("token")});
        QCOMPARE(left.exit, 1);
        QVERIFY2(left.out.contains("1 record refused by the receiver: 400 Scripted: no such line"), qPrintable(left.out));
        QCOMPARE(receiver.requests().size(), asked);
        const QJsonObject refused = QJsonDocument::fromJson(runProgram(IAP_CLI_PATH, {"journal", "--journal", journal, "--undelivered", "--json"}).out.toUtf8()).object();
        QCOMPARE(refused["uuid"], kept[1]);
        QCOMPARE(refused["deliveryState"], "refused");
        QCOMPARE(refused["deliveryLastError"], "400 Scripted: no such line");
        QCOMPARE(refused["deliveryTarget"], receiver.url());

        keep(journal, receiver.url(), 1);
        QCOMPARE(runProgram(IAP_CLI_PATH, {"deliver", "--journal", journal, "--deliver", receiver.url(), "--deliver-token-file", dir.filePath("token")}).exit, 1);
        QCOMPARE(receiver.requests().last().headers["authorization"], "Bearer from-a-file");
        QCOMPARE(receiver.delivered().size(), 3);
    }

    // The station keeps delivering while it runs; stopped while the receiver is down and started
    // again once it is back, it loses nothing and sends nothing twice.
    void stationRestartedLosesNothing()
    {
        RuntimeDir runtime;
        QTemporaryDir dir;
        VirtualDevice device(fast());
        QVERIFY(device.start());
        QVERIFY(writeFile(dir.filePath("app.bin"), pattern(PageBytes, 2)));
        const QString journal = dir.filePath("journal.sqlite");
        HttpReceiver receiver;
        receiver.answerOtherwise({503});
        const QStringList station{"station", "--port", device.linkPath(), "--address", "08004000", "--app", dir.filePath("app.bin"), "--continuous", "0",
                                  "--journal", journal, "--deliver", receiver.url()};
        for (int restart = 0; restart < 2; ++restart) {
            QProcess process;
            process.start(IAP_CLI_PATH, station);
            QByteArray out;
            QVERIFY(waitUntil([&] { return (out += process.readAllStandardOutput()).count("PASS") >= 2 && receiver.requests().size() >= 2 * (restart + 1); }, ProgramMs));
            QVERIFY2(restart > 0 || out.contains("delivery: 1 record not yet delivered, last try "), out);
            if (restart == 1)
                QVERIFY(waitUntil([&] { return receiver.delivered().size() >= 4; }, ProgramMs));
            ::kill(pid_t(process.processId()), SIGINT);
            QVERIFY(process.waitForFinished(ProgramMs));
            receiver.answerOtherwise({200});
        }
        const QStringList kept = keysOf(journal);
        const QStringList delivered = asStrings(receiver.delivered());
        QCOMPARE(delivered, kept.mid(0, delivered.size()));
    }

    // Two targets, given twice as --deliver or as a job file's list, each get every record: from
    // iap-cli program, from the station all along, and what was left from iap-cli deliver.
    void everyTargetGetsEveryRecord()
    {
        RuntimeDir runtime;
        QTemporaryDir dir;
        VirtualDevice device(fast());
        HttpReceiver receiver;
        const QString journal = dir.filePath("journal.sqlite"), folder = dir.filePath("mes"), job = dir.filePath("job.json");
        const QJsonObject jobObject{{"model", "HX300"}, {"address", "08004000"}, {"application", "app.bin"}, {"deliver", QJsonArray{receiver.url(), "dir:" + folder}}};
        QVERIFY(device.start() && QDir().mkpath(folder) && writeFile(dir.filePath("app.bin"), pattern(PageBytes, 3)) && writeFile(job, QJsonDocument(jobObject).toJson()));
        QCOMPARE(runProgram(IAP_CLI_PATH, {"program", "--port", device.linkPath(), "--job", job, "--journal", journal, "--deliver", receiver.url(), "--deliver", "dir:" + folder}).exit, 0);
        const auto atEach = [&] {
            QStringList files;
            for (const QString& name : QDir(folder).entryList({"*.json"}, QDir::Files))
                files << name.chopped(5);
            const QStringList delivered = asStrings(receiver.delivered());
            return std::pair(QSet<QString>(delivered.begin(), delivered.end()), QSet<QString>(files.begin(), files.end()));
        };
        QProcess station;
        station.start(IAP_CLI_PATH, {"station", "--port", device.linkPath(), "--job", job, "--continuous", "0", "--journal", journal});
        QVERIFY(waitUntil([&] { return atEach().first.size() >= 3 && atEach().second.size() >= 3; }, ProgramMs));
        ::kill(pid_t(station.processId()), SIGINT);
        QVERIFY(station.waitForFinished(ProgramMs));
        QCOMPARE(runProgram(IAP_CLI_PATH, {"deliver", "--journal", journal}).exit, 0);
        const QStringList kept = keysOf(journal);
        QCOMPARE(atEach(), std::pair(QSet<QString>(kept.begin(), kept.end()), QSet<QString>(kept.begin(), kept.end())));
    }

    // A reader that watches the folder finds each record once, whole, under its UUID. Large
    // records take long enough to write for a reader to come upon one half written.
    void folderReaderSeesEachRecordWhole()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("journal.sqlite"), folder = dir.filePath("mes");
        QVERIFY(QDir().mkpath(folder));
        const QStringList kept = keep(journal, "dir:" + folder, 300, 100000);
        QProcess deliver;
        deliver.start(IAP_CLI_PATH, {"deliver", "--journal", journal});
        QSet<QString> seen;
        const auto look = [&] {
            for (const QString& name : QDir(folder).entryList({"*.json"}, QDir::Files)) {
                if (seen.contains(name))
                    continue;
                const QJsonObject record = QJsonDocument::fromJson(readFile(QDir(folder).filePath(name))).object();
                QVERIFY2(record["uuid"].toString() + ".json" == name, qPrintable(name));
                seen << name;
            }
        };
        QDeadlineTimer bound(ProgramMs);
        while (!deliver.waitForFinished(1) && !bound.hasExpired() && !QTest::currentTestFailed())
            look();
        QCOMPARE(deliver.exitCode(), 0);
        look();
        QCOMPARE(seen.size(), kept.size());
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), kept.size());
    }

    // Two programs deliver one journal at the same time: each record reaches the receiver once,
    // in the order kept.
    void twoProgramsDeliverOnce_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }
    void twoProgramsDeliverOnce()
    {
        QFETCH(QString, backend);
        QTemporaryDir dir;
        ScratchDatabase scratch;
        const QString journal = backend == "sqlite" ? dir.filePath("journal.sqlite") : scratch.url();
        if (journal.isEmpty())
            QSKIP("no test server: scripts/test.sh starts one and sets IAP_TEST_POSTGRES_URL");
        HttpReceiver receiver;
        const QStringList kept = keep(journal, receiver.url(), 300);
        QCOMPARE(kept.size(), 300);
        QProcess first, second;
        first.start(IAP_OUTBOX_DELIVERER_PATH, {journal, receiver.url()});
        second.start(IAP_OUTBOX_DELIVERER_PATH, {journal, receiver.url()});
        QVERIFY(waitUntil([&] { return first.state() == QProcess::NotRunning && second.state() == QProcess::NotRunning; }, 3 * ProgramMs));
        QCOMPARE(first.exitCode() + second.exitCode(), 0);
        QCOMPARE(asStrings(receiver.delivered()), kept);
        QCOMPARE(receiver.requests().size(), kept.size());
    }
};

IAP_TEST_GUILESS_MAIN_IN_PARTS(DeliverTest)
#include "tst_deliver.moc"
