/*
 * Builds entries with predictable content, sets up databases that hold only the first tables, and
 * reads tables back with plain SQL in read transactions instead of through the metadata store. A
 * test can make an item with makeItem, derive a second parse of it with reparsed, and compare
 * table contents with scalar, rows or dump. The functions are inline so that several test files
 * can include this header.
 */
#pragma once

// Shared helpers of the metadata store tests: entries of every type and raw looks at the tables.

#include "core/library/SQLiteMetadataStore.h"
#include "core/store/SqliteDatabase.h"
#include "core/store/SqliteMigrator.h"
#include "core/text/Uuid.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace tavrine::testing {

// Fills only the fields that belong to the type and derives most texts from the name, so entries
// with different names also differ in content. Each call draws new ids.
inline TavrineItem makeItem(const QString& name, const QString& sourcePath,
                            TavrineItemType type = TavrineItemType::command) {
    TavrineItem item;
    item.id = newUuidText();
    item.schema = u"tavrine/v1"_qs;
    item.type = type;
    item.sourcePath = sourcePath;
    // Takes the part after the last slash, so /lib/Git/a.md gives a.md and no folder appears in
    // it.
    item.relativePath = sourcePath.section(u'/', -1);
    item.name = name;
    item.description = u"About "_qs + name;
    item.notes = u"Notes on "_qs + name;
    // The fraction makes a loss of precision visible when the time is stored and read back.
    item.modifiedAt = 1714559400.123456;
    switch (type) {
    case TavrineItemType::command:
        item.command = u"echo "_qs + name;
        item.expectedOutput = name;
        break;
    case TavrineItemType::commandGroup:
        // The second variant has no expected output, so a group covers both a filled and a missing
        // one.
        item.commands = {{newUuidText(), u"First"_qs, u"git status"_qs, u"clean"_qs},
                         {newUuidText(), u"Second"_qs, u"git log"_qs, QString()}};
        break;
    case TavrineItemType::bug:
        item.bugID = u"BUG-4711"_qs;
        item.workaround = u"Restart."_qs;
        item.resolution = u"Fixed in 2.1."_qs;
        break;
    case TavrineItemType::script:
        item.scriptLanguage = u"bash"_qs;
        item.script = u"#!/bin/bash\necho hi\n"_qs;
        break;
    case TavrineItemType::note:
        break;
    }
    return item;
}

// Records `names` as applied to `db` while making only the first version's tables: a file an earlier
// version migrated, without the tables of the migrations after v1.
inline void recordMigrationsWithFirstTablesOnly(SqliteDatabase& db, const QStringList& names) {
    SqliteMigrator plain;
    for (const QString& name : names)
        plain.registerMigration(name, [name](SqliteTransaction& tx) {
            // The name is captured by value because the function runs later, in migrate(), when
            // the loop has ended. Names other than v1 have an empty step, so they create nothing.
            if (name == u"v1"_qs) {
                tx.execute(SQLiteMetadataStore::createItemsSql);
                tx.execute(SQLiteMetadataStore::createCommandsSql);
                tx.execute(SQLiteMetadataStore::createUsageEventsSql);
            }
        });
    // The database is first touched here; the loop above only registers steps.
    plain.migrate(db);
}

// The same file parsed again: equal content, fresh ids.
inline TavrineItem reparsed(TavrineItem item) {
    // Works on a copy, so the original keeps its ids and both can be used side by side.
    item.id = newUuidText();
    for (TavrineCommand& variant : item.commands)
        variant.id = newUuidText();
    return item;
}

// The query has to yield a value, as a count does, because the result is dereferenced directly.
inline std::int64_t scalar(SqliteDatabase& db, std::string_view sql, const SqliteArguments& arguments = {}) {
    return db.read([&](SqliteTransaction& tx) { return tx.fetchValue(sql, arguments)->toInt64(); });
}

inline std::vector<SqliteRow> rows(SqliteDatabase& db, std::string_view sql,
                                   const SqliteArguments& arguments = {}) {
    return db.read([&](SqliteTransaction& tx) { return tx.fetchAll(sql, arguments); });
}

// Every row of the three tables as text, to compare whole contents before and after a failure.
inline QStringList dump(SqliteDatabase& db) {
    QStringList lines;
    // The fixed sort order makes two dumps of equal content equal line by line.
    for (const char* sql : {"SELECT * FROM items ORDER BY rowid", "SELECT * FROM commands ORDER BY id",
                            "SELECT * FROM usage_events ORDER BY item_id"}) {
        // The query acts as a heading, so rows of one table can't be taken for rows of another.
        lines.append(QString::fromLatin1(sql));
        for (const SqliteRow& row : rows(db, sql)) {
            QStringList cells;
            for (int i = 0; i < row.size(); ++i) {
                const SqliteValue& value = row.value(i);
                switch (value.type()) {
                case SqliteValue::Type::null:
                    cells.append(u"NULL"_qs);
                    break;
                case SqliteValue::Type::integer:
                    cells.append(QString::number(value.toInt64()));
                    break;
                case SqliteValue::Type::real:
                    // 17 significant digits tell any two different doubles apart, so even the
                    // smallest change of a time shows up.
                    cells.append(QString::number(value.toDouble(), 'g', 17));
                    break;
                case SqliteValue::Type::text:
                    // The quotes keep the text '1' apart from the integer 1, and the text 'NULL'
                    // from a null.
                    cells.append(u"'"_qs + value.toText() + u"'"_qs);
                    break;
                case SqliteValue::Type::blob:
                    cells.append(u"x'"_qs + QString::fromLatin1(value.toBlob().toHex()) + u"'"_qs);
                    break;
                }
            }
            lines.append(cells.join(u'|'));
        }
    }
    return lines;
}

// Keeps order and duplicates, so a single comparison checks both which entries came back and how
// they were sorted.
inline QStringList names(const std::vector<TavrineItem>& items) {
    QStringList result;
    for (const TavrineItem& item : items)
        result.append(item.name);
    return result;
}

} // namespace tavrine::testing
