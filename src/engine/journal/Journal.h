#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "journal/JournalRecord.h"

namespace iap {

// Where the records of runs are kept: an SQLite file (several programs may append at once), or
// a PostgreSQL database shared by the stations of a line, named by a URL
// postgresql://user[:password]@host[:port]/database (a host=/socket/folder query names a Unix
// socket's folder). The table is created where it is missing. A journal is used on the thread
// that made it (Qt's database connections are bound to their thread); make one per thread.
class Journal {
public:
    struct Filter {
        std::optional<QDateTime> since;
        // A port's name, path or by-path link, or a socket's name; empty: every port.
        QString port;
        std::optional<bool> pass;
    };

    // $XDG_DATA_HOME/iap/journal.sqlite (or the platform's data folder).
    static QString defaultLocation();

    // Empty: the default location; "postgresql://…": PostgreSQL; anything else: an SQLite file.
    explicit Journal(const QString& location = {});
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Where the records go, for a person to read (a password is not shown).
    QString where() const;
    // Connects (once, or again after the connection was lost) and makes sure the table is there.
    // Empty when records can be written now; otherwise why not.
    QString check();
    // Empty when the record was written whole; otherwise why it was not written at all. A record
    // needs a valid start and end time. Connects first when needed, and once more when the
    // connection turns out lost.
    QString append(const JournalRecord& record);
    // In the order they were written; on failure none, and `error` says why.
    std::vector<JournalRecord> records(const Filter& filter, QString& error);

private:
    class Connection;
    std::unique_ptr<Connection> connection;
};

// The records as an aligned table, CSV (one row per record, steps in a column) or JSON lines.
QString journalTable(const std::vector<JournalRecord>& records);
QString journalCsv(const std::vector<JournalRecord>& records);
QString journalJsonLines(const std::vector<JournalRecord>& records);

}  // namespace iap
