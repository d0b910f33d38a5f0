/*
 * Checks the SQLite wrapper against real database files in a temporary folder. Work is handed to
 * read or write as a function that gets a transaction; it returns the function's result, or rolls
 * back and passes the exception on. The tests follow values in and out through bound arguments,
 * rows and prepared statements, and check which error reaches the caller. They also cover failures
 * at open and at commit, nested calls, and several threads writing through one database object.
 */
#include "core/store/SqliteDatabase.h"
#include "core/Error.h"
#include "core/store/SqliteError.h"

#include "QtPrinters.h"
#include "support/Utf16.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tavrine;

namespace {

class SqliteDatabaseTest : public ::testing::Test {
protected:
    QString path(const QString& name = u"test.sqlite"_qs) const { return dir.filePath(name); }

    // Each test gets a fresh fixture and so an empty folder, which is removed with it. Databases
    // are local to the test bodies and are closed by then.
    QTemporaryDir dir;
};

// Starts a read transaction of its own, so it must not be called from inside another one. The
// result is dereferenced unchecked: the query has to give a row, as COUNT(*) does even for an
// empty table.
std::int64_t countRows(SqliteDatabase& db, std::string_view sql) {
    return db.read([&](SqliteTransaction& tx) { return tx.fetchValue(sql)->toInt64(); });
}

TEST_F(SqliteDatabaseTest, OpensWithWalJournalForeignKeysAndBusyTimeout) {
    SqliteDatabase db(path());
    EXPECT_TRUE(QFile::exists(path()));
    db.read([](SqliteTransaction& tx) {
        // WAL mode is recorded in the file, while the other settings belong to the connection and
        // have to be set at each open.
        EXPECT_EQ(tx.fetchValue("PRAGMA journal_mode")->toText(), u"wal"_qs);
        EXPECT_EQ(tx.fetchValue("PRAGMA foreign_keys")->toInt64(), 1);
        EXPECT_EQ(tx.fetchValue("PRAGMA busy_timeout")->toInt64(), SqliteDatabase::busyTimeoutMilliseconds);
        // A negative cache size counts KiB instead of pages, so this is 16 MiB.
        EXPECT_EQ(tx.fetchValue("PRAGMA cache_size")->toInt64(), -16384);
    });
}

TEST_F(SqliteDatabaseTest, BoundValuesRoundTripWithTheirTypes) {
    SqliteDatabase db(path());
    const QString tricky = u"it's \"quoted\"; DROP TABLE t; -- Stra\u00dfe \U0001F600"_qs;
    // The values lie where a conversion would show: both ends of the 64-bit range, a fraction,
    // quotes and a comment sign in text, and bytes that start with NUL. The byte array gets its
    // length explicitly, as reading up to the first NUL would leave it empty.
    const std::vector<SqliteValue> values = {
        SqliteValue(),
        SqliteValue(std::numeric_limits<std::int64_t>::max()),
        SqliteValue(std::numeric_limits<std::int64_t>::min()),
        SqliteValue(1714559400.123456),
        SqliteValue(tricky),
        SqliteValue(QString()),
        SqliteValue(QByteArray("\0\x01\xff", 3)),
        SqliteValue(std::optional<QString>()),
    };
    db.write([&](SqliteTransaction& tx) {
        // A column without a declared type has no affinity that converts, so SQLite keeps each
        // value in the type it was bound with.
        tx.execute("CREATE TABLE t (v)");
        for (const SqliteValue& value : values)
            tx.execute("INSERT INTO t (v) VALUES (?)", {value});
    });
    // Ordering by rowid gives the order of insertion, which lets row i be compared with value i.
    const std::vector<SqliteRow> rows =
        db.read([](SqliteTransaction& tx) { return tx.fetchAll("SELECT v FROM t ORDER BY rowid"); });
    ASSERT_EQ(rows.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].value(u"v"_qs), values[i]);
    }
    // The text went in as a value, not as SQL.
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM t"), 8);
}

TEST_F(SqliteDatabaseTest, TypedReadsAreStrictAndNameTheColumn) {
    SqliteDatabase db(path());
    db.read([](SqliteTransaction& tx) {
        // Numbers convert where nothing is lost: 3.0 reads as the integer 3 and 7 as a real, but
        // 3.5 is refused as an integer. Text and numbers do not turn into each other, and NULL is
        // accepted only by the optional reads.
        const SqliteRow row = *tx.fetchOne("SELECT NULL AS n, 3.0 AS whole, 3.5 AS half, 7 AS i, 'x' AS s");
        EXPECT_EQ(row.int64(u"whole"_qs), 3);
        EXPECT_DOUBLE_EQ(row.real(u"i"_qs), 7.0);
        EXPECT_EQ(row.optionalText(u"n"_qs), std::nullopt);
        EXPECT_EQ(row.optionalText(u"s"_qs), u"x"_qs);
        EXPECT_EQ(row.optionalReal(u"n"_qs), std::nullopt);
        try {
            row.text(u"n"_qs);
            FAIL() << "NULL read as text";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.description(), u"The column \"n\" holds NULL, not text."_qs);
        }
        EXPECT_THROW(row.int64(u"half"_qs), DecodingError);
        EXPECT_THROW(row.text(u"i"_qs), DecodingError);
        EXPECT_THROW(row.real(u"s"_qs), DecodingError);
        EXPECT_THROW(row.value(u"missing"_qs), DecodingError);

        // The same rules on a statement's current row, by name and by position.
        SqliteStatement statement = tx.prepare("SELECT NULL AS n, 9223372036854775807 AS big, 'y' AS s");
        // The statement stands before its first row until it is stepped, so the columns are read
        // after this call.
        ASSERT_TRUE(statement.step());
        EXPECT_EQ(statement.int64(u"big"_qs), std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(statement.text(statement.columnIndex(u"s"_qs)), u"y"_qs);
        EXPECT_TRUE(statement.isNull(0));
        EXPECT_THROW(statement.text(u"n"_qs), DecodingError);
        EXPECT_THROW(statement.columnIndex(u"nope"_qs), DecodingError);
        EXPECT_FALSE(statement.step());
    });
}

TEST_F(SqliteDatabaseTest, DoublesOutsideTheIntegerRangeDoNotReadAsIntegers) {
    const struct {
        double value;
        bool readable;
    } cases[] = {{9223372036854775807.0, false},
                 {-9223372036854775808.0, true},
                 {1e300, false},
                 {std::numeric_limits<double>::infinity(), false},
                 {-0.0, true},
                 {4.0, true}};
    // The cast to an integer is made for the readable rows alone; for a double out of range it
    // would be undefined behaviour.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const SqliteValue value(c.value);
        if (c.readable)
            EXPECT_EQ(value.toInt64(), static_cast<std::int64_t>(c.value));
        else
            EXPECT_THROW(value.toInt64(), DecodingError);
    }
}

TEST_F(SqliteDatabaseTest, FetchOneAndFetchValueTellNoRowFromNull) {
    SqliteDatabase db(path());
    db.read([](SqliteTransaction& tx) {
        EXPECT_FALSE(tx.fetchOne("SELECT 1 WHERE 0").has_value());
        EXPECT_FALSE(tx.fetchValue("SELECT 1 WHERE 0").has_value());
        // The outer optional tells whether there was a row, the value inside whether it was NULL.
        // Merging the two would make an empty result look like a stored NULL.
        const std::optional<SqliteValue> null = tx.fetchValue("SELECT NULL");
        ASSERT_TRUE(null.has_value());
        EXPECT_TRUE(null->isNull());
        EXPECT_EQ(tx.fetchValue("SELECT ? + ?", {40, 2})->toInt64(), 42);
    });
}

TEST_F(SqliteDatabaseTest, WriteCommitsAndAnExceptionRollsBack) {
    SqliteDatabase db(path());
    db.write([](SqliteTransaction& tx) {
        tx.execute("CREATE TABLE t (x INTEGER)");
        tx.execute("INSERT INTO t VALUES (1)");
    });
    // The exception has to arrive with its own type, after the row inserted before it is undone:
    // the count stays at 1.
    EXPECT_THROW(db.write([](SqliteTransaction& tx) {
        tx.execute("INSERT INTO t VALUES (2)");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM t"), 1);

    // A failing statement mid-way rolls back the statements before it.
    db.write([](SqliteTransaction& tx) { tx.execute("CREATE TABLE u (x INTEGER UNIQUE)"); });
    // On a constraint error SQLite undoes just the failing statement by default and leaves the
    // transaction open. The rows put into both tables before it disappear only if the whole
    // transaction is rolled back.
    EXPECT_THROW(db.write([](SqliteTransaction& tx) {
        tx.execute("INSERT INTO u VALUES (1)");
        tx.execute("INSERT INTO t VALUES (3)");
        tx.execute("INSERT INTO u VALUES (1)");
    }),
                 SqliteError);
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM t"), 1);
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM u"), 0);
    // A write also returns what its function returns, and works again after the two failures.
    EXPECT_EQ(db.write([](SqliteTransaction& tx) { return tx.fetchValue("SELECT 5")->toInt64(); }), 5);
}

TEST_F(SqliteDatabaseTest, AFailedCommitRollsBackAndLeavesTheConnectionUsable) {
    SqliteDatabase db(path());
    db.write([](SqliteTransaction& tx) {
        tx.execute("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
        tx.execute(
            "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
    });
    // A deferred foreign key is checked only at COMMIT.
    try {
        // The insert itself succeeds here and the error comes from the commit. SQLite keeps the
        // transaction open after such a failure, so without an explicit rollback the next
        // transaction could not begin.
        db.write([](SqliteTransaction& tx) { tx.execute("INSERT INTO child VALUES (7)"); });
        FAIL() << "the commit succeeded";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.primaryCode(), SQLITE_CONSTRAINT);
        // The action is what tells a failed commit from a failed statement.
        EXPECT_EQ(error.action(), u"commit a transaction to"_qs);
    }
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM child"), 0);
    db.write([](SqliteTransaction& tx) {
        tx.execute("INSERT INTO parent VALUES (7)");
        tx.execute("INSERT INTO child VALUES (7)");
    });
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM child"), 1);
}

TEST_F(SqliteDatabaseTest, ForeignKeysAreEnforced) {
    SqliteDatabase db(path());
    db.write([](SqliteTransaction& tx) {
        tx.execute("CREATE TABLE parent (id INTEGER PRIMARY KEY)");
        tx.execute("CREATE TABLE child (parent_id INTEGER NOT NULL REFERENCES parent(id) ON DELETE CASCADE)");
    });
    // SQLite does not enforce foreign keys unless the connection asks for it, so this error shows
    // that the setting has its effect.
    EXPECT_THROW(db.write([](SqliteTransaction& tx) { tx.execute("INSERT INTO child VALUES (1)"); }),
                 SqliteError);
    db.write([](SqliteTransaction& tx) {
        tx.execute("INSERT INTO parent VALUES (1)");
        tx.execute("INSERT INTO child VALUES (1)");
        // Deleting the parent must take the child with it, which the count of 0 confirms.
        tx.execute("DELETE FROM parent");
    });
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM child"), 0);
}

TEST_F(SqliteDatabaseTest, TransactionsDoNotNest) {
    SqliteDatabase db(path());
    db.write([](SqliteTransaction& tx) { tx.execute("CREATE TABLE t (x)"); });
    // The inner read throws a logic error that passes through the outer write, so the insert made
    // before it is rolled back as well.
    EXPECT_THROW(db.write([&](SqliteTransaction& tx) {
        tx.execute("INSERT INTO t VALUES (1)");
        db.read([](SqliteTransaction&) {});
    }),
                 std::logic_error);
    EXPECT_EQ(countRows(db, "SELECT COUNT(*) FROM t"), 0);
}

TEST_F(SqliteDatabaseTest, ErrorsNameTheFileTheActionAndSqlitesCode) {
    SqliteDatabase db(path());
    db.write([](SqliteTransaction& tx) { tx.execute("CREATE TABLE t (x TEXT UNIQUE)"); });
    db.write([](SqliteTransaction& tx) { tx.execute("INSERT INTO t VALUES ('a')"); });
    try {
        db.write([](SqliteTransaction& tx) { tx.execute("INSERT INTO t VALUES (?)", {u"a"_qs}); });
        FAIL() << "no constraint error";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_UNIQUE);
        EXPECT_EQ(error.databasePath(), path());
        // The recorded SQL keeps its placeholder, and the message names the column but not the
        // bound value.
        EXPECT_EQ(error.sql(), u"INSERT INTO t VALUES (?)"_qs);
        EXPECT_EQ(error.description(), u"Could not run a statement on the database file "_qs + path() +
                                           u": UNIQUE constraint failed: t.x (SQLite error 2067)."_qs);
    }

    // Several of these are refused by the wrapper where SQLite alone would go on. It compiles the
    // first statement and merely reports the rest, accepts empty text without making a statement,
    // and treats an unbound parameter as NULL. Too few arguments and too many must both give
    // SQLITE_RANGE.
    const struct {
        const char* sql;
        SqliteArguments arguments;
        int code;
    } cases[] = {
        {"SELEC 1", {}, SQLITE_ERROR},
        {"SELECT * FROM missing", {}, SQLITE_ERROR},
        {"SELECT 1; SELECT 2", {}, SQLITE_MISUSE},
        {"", {}, SQLITE_MISUSE},
        {"SELECT ?", {}, SQLITE_RANGE},
        {"SELECT ?", {1, 2}, SQLITE_RANGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            db.read([&](SqliteTransaction& tx) { tx.fetchAll(c.sql, c.arguments); });
            ADD_FAILURE() << "no error";
        } catch (const SqliteError& error) {
            EXPECT_EQ(error.primaryCode(), c.code);
            EXPECT_TRUE(error.description().contains(path()));
        }
    }
    // A trailing semicolon is still one statement.
    EXPECT_EQ(db.read([](SqliteTransaction& tx) { return tx.fetchValue("SELECT 3;\n")->toInt64(); }), 3);
}

TEST_F(SqliteDatabaseTest, FilesThatAreNotDatabasesFailToOpen) {
    QFile garbage(path(u"garbage.sqlite"_qs));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    QByteArray bytes(8192, '\0');
    // A fixed pattern, starting with the bytes 13 and 151, keeps the file repeatable and unlike
    // SQLite's header.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + 13) % 251);
    garbage.write(bytes);
    garbage.close();
    try {
        SqliteDatabase db(garbage.fileName());
        FAIL() << "opened a file of garbage";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.primaryCode(), SQLITE_NOTADB);
        // SQLite puts off reading the file until it is first needed. For the error to belong to
        // the opening, the constructor has to touch the content itself.
        EXPECT_EQ(error.action(), u"open"_qs);
        EXPECT_TRUE(
            error.description().startsWith(u"Could not open the database file "_qs + garbage.fileName()));
    }
    // The file is left as it was.
    ASSERT_TRUE(garbage.open(QIODevice::ReadOnly));
    EXPECT_EQ(garbage.readAll(), bytes);

    // A folder is no database file, and missing parent folders are not created.
    EXPECT_THROW(SqliteDatabase(dir.path()), SqliteError);
    EXPECT_THROW(SqliteDatabase(dir.filePath(u"missing/folder/x.sqlite"_qs)), SqliteError);
}

TEST_F(SqliteDatabaseTest, PreparedStatementsAreReusedAcrossRows) {
    SqliteDatabase db(path());
    db.write([](SqliteTransaction& tx) {
        tx.execute("CREATE TABLE t (k INTEGER, v TEXT)");
        SqliteStatement insert = tx.prepare("INSERT INTO t (k, v) VALUES (?, ?)");
        EXPECT_EQ(insert.parameterCount(), 2);
        // One compiled statement serves all rows, so each run has to start afresh with its new
        // arguments.
        for (int i = 0; i < 1000; ++i)
            insert.run({i, QString::number(i * 2)});
    });
    db.read([](SqliteTransaction& tx) {
        SqliteStatement select = tx.prepare("SELECT v FROM t WHERE k = ?");
        for (int k : {0, 499, 999}) {
            // The statement has been stepped to its end in the previous round and must be reset
            // before new values are bound.
            select.reset();
            select.bindAll({k});
            ASSERT_TRUE(select.step());
            EXPECT_EQ(select.text(u"v"_qs), QString::number(k * 2));
            EXPECT_FALSE(select.step());
        }
        // Bindings are cleared by reset: an unbound parameter is NULL.
        select.reset();
        // With k compared to NULL no row matches. Had the binding of 999 survived the reset, its
        // row would come back.
        EXPECT_FALSE(select.step());
    });
}

// Text that the UTF-8 conversion must treat exactly as QString::toUtf8() does.
const QString bindTexts[] = {
    QString(),
    u""_qs,
    u"plain ascii"_qs,
    u"it's \"quoted\"\n\ttabbed\\"_qs,
    u"Stra\u00dfe caf\u00e9 \u65e5\u672c\u8a9e"_qs,
    u"emoji \U0001F600 pair"_qs,
    fromUtf16({u'a', 0xD800, u'b'}),     // lone high surrogate inside
    fromUtf16({0xDC00, u'x'}),           // lone low surrogate first
    fromUtf16({u'x', 0xD83D}),           // high surrogate cut off at the end
    fromUtf16({0xD83D, 0xDE00, 0xDE00}), // a pair, then a stray low half
    u"\ufffd replacement character"_qs,
    QString(5000, u'\u00e9'), // grows the buffer
    u"short after long"_qs,   // a shorter value must not keep the longer one's tail
};

TEST_F(SqliteDatabaseTest, InPlaceBindsStoreWhatValueBindsStore) {
    SqliteDatabase db(path());
    db.write([](SqliteTransaction& tx) {
        // Both ways of binding write to the same table, told apart by the path column. The last
        // four columns have no declared type, so a difference in the bound type stays visible.
        tx.execute("CREATE TABLE t (k INTEGER, path TEXT, v, n, i, d)");
        SqliteStatement byValue = tx.prepare("INSERT INTO t VALUES (?, 'value', ?, ?, ?, ?)");
        SqliteStatement inPlace = tx.prepare("INSERT INTO t VALUES (?, 'in place', ?, ?, ?, ?)");
        int k = 0;
        // k also decides the other values: odd rows carry the optional text and even ones leave it
        // out, and rows not divisible by 3 hold integers near the lower end, such as the minimum
        // plus 4 for k = 4.
        for (const QString& text : bindTexts) {
            const std::optional<QString> optional =
                k % 2 ? std::optional<QString>(text) : std::optional<QString>();
            const std::int64_t integer = k % 3 ? std::numeric_limits<std::int64_t>::min() + k : k;
            const double real = 1714559400.123456 * k;
            // The arguments start out as NULL, so leaving the third one unset matches binding an
            // absent optional in place.
            SqliteArguments arguments(5);
            arguments[0] = k;
            arguments[1] = text;
            if (optional)
                arguments[2] = *optional;
            arguments[3] = integer;
            arguments[4] = real;
            byValue.run(arguments);
            // All five parameters are bound again after this, so no value from the previous round
            // can reach the new row.
            inPlace.rewind();
            inPlace.bindInt64(1, k);
            inPlace.bindText(2, text);
            inPlace.bindOptionalText(3, optional);
            inPlace.bindInt64(4, integer);
            inPlace.bindDouble(5, real);
            // An insert gives no rows, but it has to be stepped until it reports the end to take
            // effect.
            while (inPlace.step()) {
            }
            ++k;
        }
        // Bytes given as UTF-8 go in as text too.
        inPlace.rewind();
        inPlace.bindInt64(1, k);
        inPlace.bindUtf8(2, QByteArrayView("[\"x\"]"));
        // An empty view must be stored as empty text and not as NULL; the row it is compared with
        // holds an empty string here.
        inPlace.bindUtf8(3, QByteArrayView());
        inPlace.bindNull(4);
        inPlace.bindNull(5);
        while (inPlace.step()) {
        }
        SqliteArguments last(5);
        last[0] = k;
        last[1] = u"[\"x\"]"_qs;
        last[2] = u""_qs;
        byValue.run(last);
    });
    // Reads one side back as lines of text. The hex form shows the stored bytes, typeof the stored
    // type, and 17 significant digits are enough to tell any two doubles apart.
    const auto column = [&](const char* path) {
        return db.read([&](SqliteTransaction& tx) {
            QStringList cells;
            for (const SqliteRow& row : tx.fetchAll("SELECT k, typeof(v), hex(v), typeof(n), hex(n), "
                                                    "typeof(i), i, typeof(d), d FROM t WHERE path = ? "
                                                    "ORDER BY k",
                                                    {QString::fromLatin1(path)})) {
                QStringList values;
                for (int c = 0; c < row.size(); ++c) {
                    const SqliteValue& value = row.value(c);
                    values.append(value.type() == SqliteValue::Type::text ? value.toText()
                                  : value.isNull()                        ? u"NULL"_qs
                                                   : QString::number(value.toDouble(), 'g', 17));
                }
                cells.append(values.join(u'|'));
            }
            return cells;
        });
    };
    const QStringList byValue = column("value");
    // 13 texts and the row of raw UTF-8 make 14. Without this check two empty results would count
    // as equal.
    ASSERT_EQ(byValue.size(), qsizetype(std::size(bindTexts)) + 1);
    EXPECT_EQ(column("in place"), byValue);
    // Unpaired surrogates are stored as "?", as toUtf8() gives them.
    EXPECT_TRUE(byValue[6].startsWith(u"6|text|613F62|"_qs)) << byValue[6].toStdString();
}

TEST_F(SqliteDatabaseTest, InPlaceBindsRejectAParameterOutOfRange) {
    SqliteDatabase db(path());
    db.write([](SqliteTransaction& tx) {
        tx.execute("CREATE TABLE t (v)");
        SqliteStatement insert = tx.prepare("INSERT INTO t VALUES (?)");
        // Parameters count from 1, so with one placeholder 0 and 2 lie just outside on either
        // side.
        for (int index : {0, 2}) {
            SCOPED_TRACE(index);
            try {
                insert.bindText(index, u"x"_qs);
                ADD_FAILURE() << "no error";
            } catch (const SqliteError& error) {
                EXPECT_EQ(error.primaryCode(), SQLITE_RANGE);
            }
        }
    });
}

TEST_F(SqliteDatabaseTest, TheHostParameterLimitCanBeLowered) {
    SqliteDatabase db(path());
    EXPECT_GE(db.hostParameterLimit(), 999);
    // The limit is inclusive: three parameters still work and four are refused, and the
    // transaction reports the same limit as its database.
    db.setHostParameterLimit(3);
    EXPECT_EQ(db.hostParameterLimit(), 3);
    db.read([](SqliteTransaction& tx) {
        EXPECT_EQ(tx.hostParameterLimit(), 3);
        EXPECT_EQ(tx.fetchValue("SELECT ? + ? + ?", {1, 2, 3})->toInt64(), 6);
        EXPECT_THROW(tx.fetchValue("SELECT ? + ? + ? + ?", {1, 2, 3, 4}), SqliteError);
    });
}

TEST_F(SqliteDatabaseTest, ConcurrentWritersAreSerialised) {
    SqliteDatabase db(path());
    db.write([](SqliteTransaction& tx) {
        tx.execute("CREATE TABLE counter (n INTEGER NOT NULL)");
        tx.execute("INSERT INTO counter VALUES (0)");
    });
    std::vector<std::thread> threads;
    // All threads share one database object. A call from another thread has to wait its turn,
    // unlike a nested call on the same thread, which throws; an exception leaving a thread here
    // would end the process.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&db] {
            for (int i = 0; i < 100; ++i)
                db.write([](SqliteTransaction& tx) {
                    // A read-modify-write: lost updates would show if transactions interleaved.
                    const std::int64_t n = tx.fetchValue("SELECT n FROM counter")->toInt64();
                    tx.execute("UPDATE counter SET n = ?", {n + 1});
                });
        });
    for (std::thread& thread : threads)
        thread.join();
    // Reads the counter itself and not a number of rows: 4 threads with 100 increments each must
    // give 400, and a lost update would leave it lower.
    EXPECT_EQ(countRows(db, "SELECT n FROM counter"), 400);
}

} // namespace
