#include "journal/JournalConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>

#include "journal/JournalSchema.h"

namespace iap {
namespace {

// An unreachable server is given up after this long, and a dead one found within seconds too
// (keepalives while waiting for a reply, a bound on data sent but not acknowledged).
// The server's notices ("relation already exists, skipping") are nobody's business.
const char* const PostgresOptions = "connect_timeout=5;keepalives_idle=5;keepalives_interval=2;keepalives_count=3;tcp_user_timeout=10000;"
                                    "application_name=iap;options='-c client_min_messages=warning'";
// Another program's write holds an SQLite file only for milliseconds; this much waiting, tried
// a few times over, outlasts any queue of writers at a line, and a file held for longer than
// that is held by something stuck, which a person should hear of.
const char* const SqliteOptions = "QSQLITE_BUSY_TIMEOUT=5000";
constexpr int BusyAttempts = 4;
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqlitePrimaryCodeMask = 0xff;

std::atomic<quint64> connectionsMade{0};

QString reasonOf(const QSqlError& error)
{
    return (error.databaseText().isEmpty() ? error.driverText() : error.databaseText()).simplified();
}

bool busy(const QSqlError& error)
{
    const int code = error.nativeErrorCode().toInt() & SqlitePrimaryCodeMask;
    return code == SqliteBusy || code == SqliteLocked;
}

}  // namespace

Journal::Connection::Connection(const QString& location)
    : name(QStringLiteral("iap-journal-%1").arg(++connectionsMade))
{
    const QString given = location.isEmpty() ? Journal::defaultLocation() : location;
    const QUrl url(given, QUrl::StrictMode);
    postgres = url.scheme() == QLatin1String("postgresql") || url.scheme() == QLatin1String("postgres");
    const char* const driver = postgres ? "QPSQL" : "QSQLITE";
    QSqlDatabase database = QSqlDatabase::addDatabase(QLatin1String(driver), name);
    if (!postgres) {
        shown = QFileInfo(given).absoluteFilePath();
        database.setDatabaseName(shown);
        database.setConnectOptions(QLatin1String(SqliteOptions));
    } else {
        shown = url.toString(QUrl::RemovePassword);
        const QString socketFolder = QUrlQuery(url).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
        const QString databaseName = url.path(QUrl::FullyDecoded).mid(1);
        if (!url.isValid() || databaseName.isEmpty() || databaseName.contains(u'/') || url.userName().isEmpty())
            invalid = QStringLiteral("The journal %1 is not postgresql://user[:password]@host[:port]/database").arg(shown);
        database.setHostName(socketFolder.isEmpty() ? url.host() : socketFolder);
        database.setPort(url.port());
        database.setUserName(url.userName(QUrl::FullyDecoded));
        database.setPassword(url.password(QUrl::FullyDecoded));
        database.setDatabaseName(databaseName);
        database.setConnectOptions(QLatin1String(PostgresOptions));
    }
    if (invalid.isEmpty() && !database.isValid())
        invalid = QStringLiteral("The journal %1 cannot be used: Qt's %2 driver is not installed (Debian package %3)")
                      .arg(shown, QLatin1String(driver), postgres ? QLatin1String("libqt6sql6-psql") : QLatin1String("libqt6sql6-sqlite"));
}

Journal::Connection::~Connection()
{
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

QString Journal::Connection::check()
{
    if (ready && alive())
        return {};
    return open();
}

QString Journal::Connection::open()
{
    ready = false;
    if (!invalid.isEmpty())
        return invalid;
    QSqlDatabase database = QSqlDatabase::database(name, false);
    database.close();
    if (!postgres) {
        const QString folder = QFileInfo(shown).absolutePath();
        if (!QDir().mkpath(folder))
            return QStringLiteral("The journal %1 cannot be opened: its folder %2 cannot be made").arg(shown, folder);
    }
    if (!database.open())
        return QStringLiteral("The journal %1 cannot be %2: %3").arg(shown, postgres ? QLatin1String("reached") : QLatin1String("opened"),
                                                                   reasonOf(database.lastError()));
    QStringList statements = journalSchemaSql(postgres);
    // Readers never wait for a writer, and a writer waits only for another writer.
    if (!postgres)
        statements.prepend(QStringLiteral("PRAGMA journal_mode=WAL"));
    for (const QString& sql : statements) {
        QSqlQuery query(database);
        // PostgreSQL lets two sessions that create the same table at once collide; the second
        // try finds it made.
        if (!query.exec(sql) && !query.exec(sql))
            return QStringLiteral("The journal %1 cannot be written: %2").arg(shown, reasonOf(query.lastError()));
    }
    ready = true;
    return {};
}

bool Journal::Connection::alive()
{
    const QSqlDatabase database = QSqlDatabase::database(name, false);
    QSqlQuery query(database);
    return database.isOpen() && query.exec(QStringLiteral("SELECT 1"));
}

QString Journal::Connection::run(const std::function<bool(QSqlQuery&)>& statement, const QString& failure)
{
    if (!ready)
        if (const QString why = open(); !why.isEmpty())
            return why;
    bool reconnected = false;
    for (int attempt = 1;; ++attempt) {
        const QSqlError error = transaction(statement);
        if (error.type() == QSqlError::NoError)
            return {};
        if (!postgres && busy(error) && attempt < BusyAttempts)
            continue;
        if (reconnected || alive())
            return failure.arg(shown, reasonOf(error));
        reconnected = true;
        if (const QString why = open(); !why.isEmpty())
            return why;
    }
}

QSqlError Journal::Connection::transaction(const std::function<bool(QSqlQuery&)>& statement)
{
    QSqlDatabase database = QSqlDatabase::database(name, false);
    if (!database.transaction())
        return database.lastError();
    QSqlError error;
    {
        QSqlQuery query(database);
        if (!statement(query))
            error = query.lastError();
    }
    if (error.type() == QSqlError::NoError && database.commit())
        return {};
    if (error.type() == QSqlError::NoError)
        error = database.lastError();
    database.rollback();
    return error;
}

}  // namespace iap
