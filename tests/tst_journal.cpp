// The journal on SQLite and on PostgreSQL: a record whole, the filters, the three formats,
// programs appending at once, the pools of unique values, and journals that cannot be reached.
#include "DirectSql.h"
#include "Postgres.h"
#include "journal/Journal.h"
#include "journal/JournalFormats.h"
#include "journal/JournalSchema.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

#include <map>
#include <memory>

using namespace iap;
using iap::test::DirectSql;
using iap::test::ScratchDatabase;

namespace {

constexpr int WriterRecords = 200;
constexpr int WritersMs = 120000;
constexpr int UnreachableMs = 5000;
const char* const StateNames[] = {"reserved", "sent", "used", "failed", "free"};

// A test's journal: a file in its folder, or a scratch database on the test server.
struct Place {
    explicit Place(const QString& backend) : variable(backend == "postgresql socket" ? "IAP_TEST_POSTGRES_SOCKET_URL" : "IAP_TEST_POSTGRES_URL")
    {
        if (backend == "sqlite")
            location = dir.filePath("journal.sqlite");
        else
            location = (scratch = std::make_unique<ScratchDatabase>(variable))->url();
    }
    const char* variable;
    QTemporaryDir dir;
    std::unique_ptr<ScratchDatabase> scratch;
    QString location;
};

// Without the test server's URL (ctest run by hand) the PostgreSQL rows are skipped; with it, a
// server that cannot be used fails them.
#define PLACE(place)                                                                                                   \
    QFETCH(QString, backend);                                                                                          \
    Place place(backend);                                                                                              \
    if (place.location.isEmpty()) {                                                                                    \
        QVERIFY2(!qEnvironmentVariableIsSet(place.variable), "the test server's database cannot be made");            \
        QSKIP("no test server: scripts/test.sh starts one and sets IAP_TEST_POSTGRES_URL");                            \
    }

void addBackends(bool socketToo = false)
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgresql") << "postgresql";
    if (socketToo)
        QTest::newRow("postgresql socket") << "postgresql socket";
}

QDateTime at(int hour, int minute = 0, int ms = 0)
{
    return QDateTime(QDate(2024, 5, 31), QTime(hour, minute).addMSecs(ms), Qt::UTC);
}

// Every field set, texts with commas, quotes and line breaks, a sum that needs all 32 bits.
JournalRecord fullRecord()
{
    return {.started = at(14, 0, 1234), .ended = at(14, 0, 24690), .host = "line-3", .command = "station", .socket = "A3",
            .port = "ttyUSB0", .path = "/dev/ttyUSB0", .byPath = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0",
            .usbId = "0403:6001", .serial = "A50285BI", .model = "HX300", .address = "08004000",
            .steps = {{"flash write", "boot, \"v2\".flash", 4096, QString(64, u'a'), 2, 0xfedcba98u, "Write Checksum right", "flash", "08010000-08010FFF", 500, 2100},
                      {"download", "app.bin", 5000, QString(64, u'b'), 3, std::nullopt, "no reply for 5 s while waiting for the erase report", "", "", 0, 5000}},
            .bootloaderVersion = "V2.31", .pass = false, .result = "IAP Checksum error, \"twice\"\nsee the log",
            .category = "checksum error", .durationMs = 23456, .boardSerial = "SN-000123",
            .uniqueValues = {{"serial", "SN-000123"}, {"mac", "02:00:00:00:00:01"}, {"key", "a \"quoted\", \\ line"}},
            .barcode = "4006381333931", .job = "line 3.job", .jobSha256 = QString(64, u'c'),
            .uuid = "0b6f3c1e-8d2a-4b7e-9f10-2c3d4e5f6a7b", .eraseMs = 500, .pagesMs = 6600, .verifyMs = 1900, .image = "app.bin bbbbbbbb"};
}

JournalRecord run(int hour, const QString& port, const QString& socket, bool pass, const QString& byPath = {})
{
    JournalRecord r;
    r.started = r.ended = at(hour);
    std::tie(r.socket, r.port, r.path, r.byPath, r.pass, r.result) = std::tuple(socket, port, "/dev/" + port, byPath, pass, QString::number(hour));
    return r;
}

// The journal's table as programs made it before its schema had versions, with one record.
const char* const LandedTable = "CREATE TABLE iap_journal (id %1, started %2 NOT NULL, ended %2 NOT NULL, host TEXT NOT NULL, "
                                "command TEXT NOT NULL, socket TEXT NOT NULL, port TEXT NOT NULL, path TEXT NOT NULL, by_path TEXT NOT NULL, "
                                "usb_id TEXT NOT NULL, serial TEXT NOT NULL, model TEXT NOT NULL, address TEXT NOT NULL, steps TEXT NOT NULL, "
                                "bootloader_version TEXT NOT NULL, pass %3 NOT NULL, result TEXT NOT NULL, category TEXT NOT NULL, duration_ms BIGINT NOT NULL)";
const char* const LandedRecord = "INSERT INTO iap_journal (started, ended, host, command, socket, port, path, by_path, usb_id, serial, model, "
                                 "address, steps, bootloader_version, pass, result, category, duration_ms) VALUES ('2024-05-31T14:00:01.234Z', "
                                 "'2024-05-31T14:00:24.690Z', 'line-3', 'program', '', 'ttyUSB0', '/dev/ttyUSB0', '', '0403:6001', 'A50285BI', "
                                 "'VR200', '08004000', '[{\"kind\":\"download\",\"file\":\"app.bin\",\"sizeBytes\":5000,\"pages\":3,"
                                 "\"deviceSum\":4275878552,\"verdict\":\"IAP Checksum right\"}]', 'V2.31', %1, 'IAP Checksum right', 'right', 23456)";

JournalRecord landedRecord()
{
    JournalStep step;
    std::tie(step.kind, step.file, step.sizeBytes, step.pages, step.deviceSum, step.verdict) = std::tuple("download", "app.bin", 5000, 3, 0xfedcba98u, "IAP Checksum right");
    JournalRecord r;
    std::tie(r.started, r.ended, r.host, r.command, r.port, r.path, r.usbId, r.serial, r.model, r.address) =
        std::tuple(at(14, 0, 1234), at(14, 0, 24690), "line-3", "program", "ttyUSB0", "/dev/ttyUSB0", "0403:6001", "A50285BI", "VR200", "08004000");
    std::tie(r.steps, r.bootloaderVersion, r.pass, r.result, r.category, r.durationMs) = std::tuple(std::vector{step}, "V2.31", true, "IAP Checksum right", "right", 23456);
    return r;
}

// Two separate programs append that many records each, at once: true when both wrote all of theirs.
bool twoWritersAtOnce(const QString& location, int records)
{
    QProcess writers[2];
    for (int i : {0, 1}) {
        writers[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writers[i].start(QStringLiteral(IAP_JOURNAL_WRITER_PATH), {location, QString::number(i), QString::number(records)});
    }
    bool all = true;
    for (QProcess& writer : writers)
        all = writer.waitForFinished(WritersMs) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0 && all;
    return all;
}

// A pool's values 0, 1, 2, …
UniqueDraw counting(const QString& pool, std::optional<std::int64_t> count = std::nullopt)
{
    return {pool, count, [](std::int64_t index) { return QString::number(index); }};
}

// A pool's values by index: "state:holder …".
QString states(Journal& journal, const QString& pool)
{
    QString error;
    QStringList found;
    for (const UniquePoolValue& value : journal.pools().values(pool, error))
        found << QStringLiteral("%1:%2").arg(StateNames[std::size_t(value.state)], value.holder);
    return error.isEmpty() ? found.join(u' ') : error;
}

QString results(const std::vector<JournalRecord>& records)
{
    QStringList texts;
    for (const JournalRecord& r : records)
        texts << r.result;
    return texts.join(u' ');
}

}  // namespace

class JournalTest : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() { addBackends(true); }
    void roundTrip()
    {
        PLACE(place);
        Journal journal(place.location);
        QCOMPARE(journal.check(), QString());
        const JournalRecord record = fullRecord();
        QCOMPARE(journal.records().append(record), QString());
        QString error;
        const std::vector<JournalRecord> back = Journal(place.location).records().matching({}, error);
        QVERIFY2(error.isEmpty() && back.size() == 1 && back[0] == record, qPrintable(error + journalJsonLines(back)));
        // A server that dropped the connection is reached again.
        if (place.scratch)
            QVERIFY(place.scratch->disconnectAll());
        QCOMPARE(journal.records().append(record), QString());
        QCOMPARE(journal.records().matching({}, error).size(), std::size_t(2));
    }

    void filters_data() { addBackends(); }
    void filters()
    {
        PLACE(place);
        Journal journal(place.location);
        std::vector<JournalRecord> runs{run(10, "ttyUSB0", "", true, "/dev/serial/by-path/port0"), run(11, "ttyUSB1", "A3", false),
                                        run(12, "ttyUSB0", "", true), run(13, "ttyACM0", "B1", false)};
        runs[0].boardSerial = "SN-1";
        runs[2].boardSerial = "SN-12";
        runs[1].barcode = runs[2].barcode = "4006381333931";
        for (const JournalRecord& r : runs)
            QCOMPARE(journal.records().append(r), QString());
        const QDateTime elevenThirtyInBerlin(QDate(2024, 5, 31), QTime(13, 30), Qt::OffsetFromUTC, 2 * 3600);
        const std::vector<std::pair<RecordFilter, QString>> cases{
            {{}, "10 11 12 13"},
            {{at(11), {}, {}}, "11 12 13"},
            {{at(11, 0, 1), {}, {}}, "12 13"},
            {{elevenThirtyInBerlin, {}, {}}, "12 13"},
            {{{}, "ttyUSB0", {}}, "10 12"},
            {{{}, "/dev/ttyUSB1", {}}, "11"},
            {{{}, "/dev/serial/by-path/port0", {}}, "10"},
            {{{}, "B1", {}}, "13"},
            {{{}, {}, true}, "10 12"},
            {{{}, {}, false}, "11 13"},
            {{at(11), "ttyUSB0", true}, "12"},
            {{{}, {}, {}, "SN-1"}, "10"},
            {{{}, {}, {}, "SN-12"}, "12"},
            {{{}, {}, {}, {}, "4006381333931"}, "11 12"},
            {{{}, {}, true, {}, "4006381333931"}, "12"},
            {{{}, {}, {}, {}, "400638133393"}, ""},
        };
        for (const auto& [filter, expected] : cases) {
            QString error;
            const QString found = results(journal.records().matching(filter, error));
            QCOMPARE(error, QString());
            QVERIFY2(found == expected, qPrintable(found + " instead of " + expected));
        }
    }

    void formats()
    {
        JournalRecord typical = fullRecord();
        typical.socket.clear();
        typical.command = "program";
        QCOMPARE(journalTable({fullRecord(), typical}),
                 QString("Started (UTC)        Port     Command  Result          Time    Version  Images\n"
                         "2024-05-31 14:00:01  A3       station  checksum error  23.5 s  V2.31    aaaaaaaa flash 08010000-08010FFF, bbbbbbbb\n"
                         "2024-05-31 14:00:01  ttyUSB0  program  checksum error  23.5 s  V2.31    aaaaaaaa flash 08010000-08010FFF, bbbbbbbb\n"));

        const QStringList csv = journalCsv({fullRecord(), fullRecord()}).split("\r\n");
        QCOMPARE(csv.size(), 4);
        QCOMPARE(csv[0], QString("started,ended,host,command,socket,port,path,byPath,usbId,serial,model,address,bootloaderVersion,pass,result,"
                                 "category,durationMs,steps,boardSerial,uniqueValues,barcode,job,jobSha256,uuid,eraseMs,pagesMs,verifyMs,image"));
        QVERIFY2(csv[1].startsWith("2024-05-31T14:00:01.234Z,2024-05-31T14:00:24.690Z,line-3,station,A3,ttyUSB0,/dev/ttyUSB0,"
                                   "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0,0403:6001,A50285BI,HX300,08004000,V2.31,false,"
                                   "\"IAP Checksum error, \"\"twice\"\"\nsee the log\",checksum error,23456,\"[{\"\"addressRange\"\":\"\"08010000-08010FFF\"\",\"\"deviceSum\"\":4275878552,"),
                 qPrintable(csv[1]));
        // The page's values in the page's order, not by name (' stands for ").
        const QString written = QString("{'serial':'SN-000123','mac':'02:00:00:00:00:01','key':'a \\'quoted\\', \\\\ line'}").replace(u'\'', u'"');
        QVERIFY2(csv[1].endsWith(",SN-000123,\"" + QString(written).replace("\"", "\"\"") + "\",4006381333931,line 3.job," + QString(64, u'c') +
                                           ",0b6f3c1e-8d2a-4b7e-9f10-2c3d4e5f6a7b,500,6600,1900,app.bin bbbbbbbb"),
                 qPrintable(csv[1]));

        const QStringList lines = journalJsonLines({fullRecord(), fullRecord()}).split(u'\n');
        QCOMPARE(lines.size(), 3);
        const QJsonObject o = QJsonDocument::fromJson(lines[1].toUtf8()).object();
        QCOMPARE(o.size(), 28);
        QVERIFY2(lines[1].contains("\"uniqueValues\":" + written), qPrintable(lines[1]));
        QCOMPARE(o.value("started").toString(), QString("2024-05-31T14:00:01.234Z"));
        QCOMPARE(o.value("result").toString(), fullRecord().result);
        QCOMPARE(o.value("pass"), QJsonValue(false));
        QCOMPARE(o.value("steps").toArray()[0].toObject(),
                 (QJsonObject{{"kind", "flash write"}, {"file", "boot, \"v2\".flash"}, {"sizeBytes", 4096}, {"sha256", QString(64, u'a')},
                              {"pages", 2}, {"deviceSum", qint64(0xfedcba98u)}, {"verdict", "Write Checksum right"}, {"format", "flash"},
                              {"addressRange", "08010000-08010FFF"}, {"eraseMs", 500}, {"durationMs", 2100}}));
    }

    // Real separate programs, each appending as fast as it can: every record of both is there.
    void programsAppendingAtOnce_data() { addBackends(); }
    void programsAppendingAtOnce()
    {
        PLACE(place);
        QCOMPARE(Journal(place.location).check(), QString());
        QVERIFY(twoWritersAtOnce(place.location, WriterRecords));
        QString error;
        std::map<QString, QStringList> byWriter;
        for (const JournalRecord& r : Journal(place.location).records().matching({}, error))
            byWriter[r.host] << r.result;
        QCOMPARE(error, QString());
        // Each writer's records, all of them, in the order it wrote them.
        for (const QStringList& written : {byWriter["0"], byWriter["1"]})
            QVERIFY(written.size() == WriterRecords && written.last() == QString::number(WriterRecords - 1));
    }

    // A program that holds the file for longer than SQLite waits for it holds up the next one, which
    // then writes its record: it waits again rather than fail.
    void writerHeldUpLongerThanSqliteWaits()
    {
        QTemporaryDir dir;
        const QString location = dir.filePath("journal.sqlite");
        QCOMPARE(Journal(location).check(), QString());
        DirectSql holder(location);
        QVERIFY(holder.run("BEGIN IMMEDIATE"));
        QProcess writer;
        writer.start(QStringLiteral(IAP_JOURNAL_WRITER_PATH), {location, "late", "1"});
        // Longer than SQLite's own five seconds of waiting.
        QVERIFY(!writer.waitForFinished(7000));
        QVERIFY(holder.run("COMMIT"));
        QVERIFY2(writer.waitForFinished(WritersMs) && writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0, writer.readAllStandardError().constData());
    }

    // Stations that take a journal made before its schema had versions, several at once, bring
    // it to this version without losing a record, its pools ready; reading it first changes nothing.
    void olderJournalBroughtUp_data() { addBackends(); }
    void olderJournalBroughtUp()
    {
        PLACE(place);
        {
            DirectSql direct(place.location);
            const QString table = direct.postgres ? QString(LandedTable).arg("BIGSERIAL PRIMARY KEY", "TIMESTAMPTZ", "BOOLEAN")
                                                  : QString(LandedTable).arg("INTEGER PRIMARY KEY AUTOINCREMENT", "TEXT", "INTEGER");
            QVERIFY(direct.run(table));
            QVERIFY(direct.run(QString(LandedRecord).arg(direct.postgres ? "TRUE" : "1")));
        }
        QString error;
        std::vector<JournalRecord> back = Journal(place.location, Journal::Access::Read).records().matching({}, error);
        QVERIFY2(error.isEmpty() && back.size() == 1 && back[0] == landedRecord(), qPrintable(error + journalJsonLines(back)));
        QVERIFY(DirectSql(place.location).rows("SELECT count(*) FROM iap_journal_schema").value(0).startsWith("error: "));

        constexpr int Records = 20;
        QVERIFY(twoWritersAtOnce(place.location, Records));
        back = Journal(place.location).records().matching({}, error);
        QVERIFY2(error.isEmpty() && back.size() == 1 + 2 * Records && back[0] == landedRecord(), qPrintable(error));
        QCOMPARE(DirectSql(place.location).rows("SELECT version FROM iap_journal_schema"), QStringList{QString::number(journalSchemaVersion())});
        Journal journal(place.location);
        std::vector<UniqueReserved> taken;
        QCOMPARE(journal.pools().reserve({counting("serial")}, "A", taken), QString());
        QCOMPARE(states(journal, "serial"), QString("reserved:A"));
    }

    // A journal a newer program made is neither written nor read.
    void newerJournalRefused_data() { addBackends(); }
    void newerJournalRefused()
    {
        PLACE(place);
        QCOMPARE(Journal(place.location).records().append(run(10, "ttyUSB0", "", true)), QString());
        DirectSql direct(place.location);
        QVERIFY(direct.run("UPDATE iap_journal_schema SET version = 99"));
        Journal journal(place.location);
        const QString newer = "The journal " + journal.where() + " was made by a newer version of this program (its records are of version 99, "
                                                                 "this one knows up to " + QString::number(journalSchemaVersion()) + "): it is not ";
        QCOMPARE(journal.check(), newer + "written");
        QCOMPARE(journal.records().append(run(11, "ttyUSB0", "", true)), newer + "written");
        QString error;
        QVERIFY(Journal(place.location, Journal::Access::Read).records().matching({}, error).empty());
        QCOMPARE(error, newer + "read");
        QCOMPARE(direct.rows("SELECT count(*) FROM iap_journal"), QStringList{"1"});
    }

    // A field added in a later version gains its column, empty in the records before it.
    void addedFieldGainsItsColumn()
    {
        QTemporaryDir dir;
        std::vector<JournalField> fields(journalFields().begin(), journalFields().end());
        fields.push_back({"note", "note", &JournalRecord::result, journalSchemaVersion() + 1});
        DirectSql direct(dir.filePath("journal.sqlite"));
        for (const QString& sql : journalMigrationSql(false, 0, std::span(fields).first(fields.size() - 1)))
            QVERIFY2(direct.run(sql), qPrintable(sql));
        QVERIFY(direct.run(QString(LandedRecord).arg(1)));
        const QStringList added = journalMigrationSql(false, journalSchemaVersion(), fields);
        QCOMPARE(added.size(), 1);
        QVERIFY2(direct.run(added[0]), qPrintable(added[0]));
        QCOMPARE(direct.rows("SELECT note || '|' || host FROM iap_journal"), QStringList{"|line-3"});
    }

    // Values returned go out again first, lowest first; a list's line twice goes out once; a pool
    // used up says so and gives nothing, not even from another pool of the same call.
    void reservingInTurn_data() { addBackends(); }
    void reservingInTurn()
    {
        PLACE(place);
        Journal journal(place.location);
        const QStringList lines{"a", "b", "a", "c"};
        const std::vector<UniqueDraw> draws{counting("mac"), {"list", 4, [lines](std::int64_t index) { return lines[index]; }}};
        std::vector<UniqueReserved> first, second, taken;
        QVERIFY(journal.pools().reserve(draws, "A", first).isEmpty() && journal.pools().reserve(draws, "A", second).isEmpty());
        QVERIFY(second == (std::vector<UniqueReserved>{{"mac", 1, "1"}, {"list", 1, "b"}}));
        for (const auto& values : {second, first})
            QCOMPARE(journal.pools().endWithRecord(run(10, "ttyUSB0", "", false), values, UniqueState::Free), QString());
        for (const auto& values : {first, second, {{"mac", 2, "2"}, {"list", 3, "c"}}}) {
            QCOMPARE(journal.pools().available(draws), QString());
            QCOMPARE(journal.pools().reserve(draws, "B", taken), QString());
            QVERIFY(taken == values);
        }
        const QString usedUp = "the pool list is used up (its 4 values are given)";
        QCOMPARE(journal.pools().available(draws), usedUp);
        QCOMPARE(journal.pools().reserve(draws, "B", taken), usedUp);
        QVERIFY(taken.empty());
        QCOMPARE(states(journal, "mac"), QString("reserved:B reserved:B reserved:B"));
    }

    // A record is kept with its values' end, or neither is; a program starting on a port settles
    // what the last one there left: its reserved values return, its sent ones end as told, and
    // another holder's stay as they are.
    void valuesEndWithTheirRecord_data() { addBackends(); }
    void valuesEndWithTheirRecord()
    {
        PLACE(place);
        // A refused record leaves nothing behind on the server, nor a word on the error output.
        QTest::failOnWarning(QRegularExpression("Unable to free statement"));
        Journal journal(place.location);
        std::vector<UniqueReserved> a0, a1, b2, a3;
        for (auto [holder, values] : {std::pair("A", &a0), {"A", &a1}, {"B", &b2}, {"A", &a3}})
            QCOMPARE(journal.pools().reserve({counting("serial")}, holder, *values), QString());
        QVERIFY(journal.pools().markSent(a1).isEmpty() && journal.pools().markSent(a3).isEmpty());
        DirectSql direct(place.location);
        QVERIFY(direct.run(direct.postgres ? "ALTER TABLE iap_journal ADD CONSTRAINT refused CHECK (host <> 'refused')"
                                           : "CREATE TRIGGER refused BEFORE INSERT ON iap_journal WHEN NEW.host = 'refused' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        JournalRecord unfinished = run(10, "ttyUSB0", "", true), refused = run(11, "ttyUSB0", "", true);
        unfinished.ended = {};
        refused.host = "refused";
        for (const JournalRecord& record : {unfinished, refused})
            QVERIFY(!journal.pools().endWithRecord(record, a1, UniqueState::Used).isEmpty());
        QCOMPARE(states(journal, "serial"), QString("reserved:A sent:A reserved:B sent:A"));
        QCOMPARE(journal.pools().endWithRecord(run(12, "ttyUSB0", "", true), a1, UniqueState::Used), QString());
        const QString twice = journal.pools().endWithRecord(run(13, "ttyUSB0", "", true), {a0[0], a1[0]}, UniqueState::Used);
        QCOMPARE(twice, "The record was not written to the journal " + journal.where() + ": the value 1 of the pool serial is neither reserved nor sent");
        QString error;
        QCOMPARE(results(journal.records().matching({}, error)), QString("12"));

        QCOMPARE(journal.pools().settleLeftovers("A", UniqueState::Failed), QString());
        QCOMPARE(states(journal, "serial"), QString("free:A used:A reserved:B failed:A"));
    }

    // Four programs reserve at once, two from one pool, two from it and another in either order:
    // no value goes to two boards, no index is skipped, every value returned goes out again, and
    // the pool with a count is used up exactly at it, each program told so.
    void programsReservingAtOnce_data() { addBackends(); }
    void programsReservingAtOnce()
    {
        PLACE(place);
        QCOMPARE(Journal(place.location).check(), QString());
        const QStringList pools[] = {{"serial:40"}, {"serial:40"}, {"serial:40", "mac"}, {"mac", "serial:40"}};
        QProcess programs[std::size(pools)];
        for (std::size_t i = 0; i < std::size(pools); ++i) {
            programs[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            programs[i].start(IAP_UNIQUE_RESERVER_PATH, QStringList{place.location, QString::number(i), "1000"} + pools[i]);
        }
        // Each pool's values with how each round that had them ended.
        std::map<QString, std::map<QString, QStringList>> ends;
        for (QProcess& program : programs) {
            QVERIFY(program.waitForFinished(WritersMs) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0);
            QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.takeLast(), QString("the pool serial is used up (its 40 values are given)"));
            for (const QString& line : lines)
                for (const QString& value : line.split(u' ').mid(1))
                    ends[value.section(u'=', 0, 0)][value.section(u'=', 1)] << line.section(u' ', 0, 0);
        }
        QCOMPARE(ends["serial"].size(), std::size_t(40));
        Journal journal(place.location);
        for (const auto& [pool, values] : ends) {
            QString error;
            const std::vector<UniquePoolValue> kept = journal.pools().values(pool, error);
            QCOMPARE(kept.size(), values.size());
            for (std::size_t index = 0; index < kept.size(); ++index) {
                QVERIFY(kept[index].index == qint64(index) && kept[index].value == QString::number(index));
                const QStringList& rounds = values.at(kept[index].value);
                const QString state = StateNames[std::size_t(kept[index].state)];
                // Out to one board at most, where it stays; each return taken again but the last.
                QVERIFY2(rounds.count("free") == rounds.size() - (state != "free") && (state == "free" || rounds.contains(state)),
                         qPrintable(pool + " " + kept[index].value + ": " + rounds.join(u' ') + ", now " + state));
                // Never left returned while a program went on to find the pool used up.
                QVERIFY(pool != "serial" || state != "free");
            }
        }
    }

    void unreachable_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no server on the port") << "postgresql://iap:secret@127.0.0.1:1/line"
                                               << "The journal postgresql://iap@127.0.0.1:1/line cannot be reached: ";
        QTest::newRow("a URL without a database") << "postgresql://iap@127.0.0.1:1" << "The journal postgresql://iap@127.0.0.1:1 is not postgresql://";
        QTest::newRow("a password in the query") << "postgresql://iap@127.0.0.1:1/line?password=secret"
                                                 << "The journal postgresql://iap@127.0.0.1:1/line cannot be reached: ";
        QTest::newRow("a URL that is none") << "postgresql://iap:secret@[::1/line" << "The journal postgresql://iap@[::1/line is not postgresql://";
    }
    void unreachable()
    {
        QFETCH(QString, location);
        QFETCH(QString, reason);
        QElapsedTimer clock;
        clock.start();
        Journal journal(location);
        const QString why = journal.check();
        QVERIFY2(why.startsWith(reason) && !why.contains("secret"), qPrintable(why));
        QVERIFY(journal.records().append(fullRecord()).startsWith(reason));
        QString error;
        QVERIFY(journal.records().matching({}, error).empty() && error.startsWith(reason));
        QVERIFY2(clock.elapsed() < UnreachableMs, qPrintable(QString::number(clock.elapsed())));
    }

    // A password reaches the server from PGPASSWORD, from a password file or from the URL (with
    // a warning on the command line), and no message shows it.
    void passwordsOutOfSight()
    {
        ScratchDatabase scratch;
        if (scratch.url().isEmpty())
            QSKIP("no test server: scripts/test.sh starts one and sets IAP_TEST_POSTGRES_URL");
        QVERIFY(scratch.run("DO $$BEGIN CREATE ROLE iap_password LOGIN SUPERUSER; EXCEPTION WHEN duplicate_object THEN NULL; END$$"));
        QVERIFY(scratch.run("ALTER ROLE iap_password PASSWORD 'pass word'"));
        QUrl url(scratch.url());
        url.setUserName("iap_password");
        const QString bare = url.toString();
        QVERIFY2(Journal(bare).check().contains("password"), qPrintable(Journal(bare).check()));
        qputenv("PGPASSWORD", "pass word");
        QCOMPARE(Journal(bare).check(), QString());
        qunsetenv("PGPASSWORD");
        QTemporaryDir dir;
        const QString passfile = dir.filePath("pg pass");
        QFile file(passfile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("127.0.0.1:*:*:iap_password:pass word\n") > 0 && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        file.close();
        QCOMPARE(Journal(bare + "?passfile=" + QUrl::toPercentEncoding(passfile)).check(), QString());
        QCOMPARE(Journal(bare + "?password=pass%20word").check(), QString());
        const QString refused = Journal(bare + "?password=wrong%20secret").check();
        QVERIFY2(refused.startsWith("The journal " + bare + " cannot be reached: ") && !refused.contains("secret"), qPrintable(refused));

        QProcess cli;
        cli.start(IAP_CLI_PATH, {"journal", "--journal", bare + "?password=pass%20word"});
        QVERIFY(cli.waitForFinished(UnreachableMs));
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY(cli.readAllStandardError().contains("warning: the password in --journal is shown to every user of this machine (ps)"));
    }

    // Reading makes nothing and writes nothing: a missing journal is named, and another user's,
    // which this one may only read, is read as it stands.
    void readingChangesNothing()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("none/journal.sqlite");
        QString error;
        QVERIFY(Journal(missing, Journal::Access::Read).records().matching({}, error).empty());
        QCOMPARE(error, "The journal " + missing + " does not exist");
        QVERIFY(!QFileInfo::exists(dir.filePath("none")));

        const QString kept = dir.filePath("kept/journal.sqlite");
        for (const int hour : {10, 11})
            QCOMPARE(Journal(kept).records().append(run(hour, "ttyUSB0", "", true)), QString());
        if (geteuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
            QSKIP("reading another user's journal needs root, to be that user");
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(dir.path(), open) && QFile::setPermissions(dir.filePath("kept"), open));
        const QStringList before = QDir(dir.filePath("kept")).entryList(QDir::Files);
        QProcess reader;
        reader.start("setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", IAP_CLI_PATH, "journal", "--journal", kept, "--json"});
        QVERIFY(reader.waitForFinished(UnreachableMs));
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        QCOMPARE(reader.readAllStandardOutput().count('\n'), 2);
        QCOMPARE(QDir(dir.filePath("kept")).entryList(QDir::Files), before);
    }
};

QTEST_GUILESS_MAIN(JournalTest)
#include "tst_journal.moc"
