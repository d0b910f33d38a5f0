/*
 * Keeps the library's entries, their command variants and their copy counters in an SQLite
 * database, with a record of the last import beside them. Entries are looked up by source path but
 * counters by entry id, so a write that gives a path a new id also moves the counter. Each write
 * that changes entries raises entries_revision in the same transaction, which makes a saved import
 * base stale. Reads of whole entries decode row by row and set undecodable rows aside instead of
 * failing. Opening migrates the tables first and checks their layout afterwards, so later
 * statements can count on the columns.
 */
#include "core/library/SQLiteMetadataStore.h"

#include "core/store/Json.h"

#include "core/Error.h"
#include "core/library/EntryTextPool.h"
#include "core/library/NameSort.h"
#include "core/library/TavrineError.h"
#include "core/store/SqliteError.h"
#include "core/store/SqliteMigrator.h"
#include "core/store/TemporaryFolder.h"
#include "core/text/Text.h"
#include "core/text/TextSlabs.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace tavrine {

// One counter that follows its file to the entry's new id.
struct SQLiteMetadataStore::UsageMove {
    // The id the counter is stored under now; moveUsage deletes that row and writes the values
    // under newID.
    QString oldID;
    QString newID;
    // Count and time are kept as raw SQLite values, so they are bound again as they were read,
    // whatever their type.
    SqliteValue copyCount;
    SqliteValue lastCopiedAt;
};

namespace {

// Exact for ASCII, where each byte is one character. The length is passed because a string_view
// need not end in a NUL.
QString fromAscii(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Step 2 of opening: the folder must exist before SQLite can create the file in it.
QString withFolderCreated(const QString& databasePath) {
    const QString folder = QFileInfo(databasePath).absolutePath();
    // mkpath makes missing parent folders too and succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw IoError(u"The folder "_qs + folder + u" could not be created."_qs);
    // Handed back so that the call fits into the constructor's initialiser list, ahead of the
    // opening of database_.
    return databasePath;
}

// ---- JSON columns -----------------------------------------------------------------------------

QJsonDocument parseJson(const QString& column, const QString& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // decodeRows catches just this kind of error, so broken JSON costs one entry and not the whole
    // read.
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(u"The column "_qs + column + u" does not hold valid JSON ("_qs +
                            error.errorString() + u")."_qs);
    return document;
}

QJsonArray parseArray(const QString& column, const QString& text) {
    // ItemWriter stores an entry without variants as exactly this text, so the JSON parser can be
    // skipped for it.
    if (text == u"[]")
        return {};
    const QJsonDocument document = parseJson(column, text);
    if (!document.isArray())
        throw DecodingError(u"The column "_qs + column + u" does not hold a JSON array."_qs);
    return document.array();
}

// One element of another type rejects the whole column; toString() alone would turn it into an
// empty string unnoticed.
QStringList decodeStrings(const QString& column, const QString& text) {
    const QJsonArray array = parseArray(column, text);
    QStringList strings;
    strings.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isString())
            throw DecodingError(u"The column "_qs + column +
                                u" holds a value that is not a string at position "_qs +
                                QString::number(i + 1) + u"."_qs);
        strings.append(array.at(i).toString());
    }
    return strings;
}

std::vector<TavrineCommand> decodeCommands(const QString& text) {
    const QString column = u"commands_json"_qs;
    const QJsonArray array = parseArray(column, text);
    std::vector<TavrineCommand> commands;
    commands.reserve(static_cast<std::size_t>(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Positions in messages count from 1, so element 0 is reported as position 1.
        const QString where = u"The variant at position "_qs + QString::number(i + 1) + u" of "_qs + column;
        if (!array.at(i).isObject())
            throw DecodingError(where + u" is not a JSON object."_qs);
        // The error is thrown again with the position in front, because the inner one cannot tell
        // which variant it came from.
        try {
            commands.push_back(TavrineCommand::fromJson(array.at(i).toObject()));
        } catch (const DecodingError& error) {
            throw DecodingError(where + u" cannot be read: "_qs + error.description());
        }
    }
    return commands;
}

// NULL and an empty text both mean no display. ItemWriter writes NULL for it.
std::optional<TavrineDisplay> decodeDisplay(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    const QJsonDocument document = parseJson(u"display_json"_qs, *text);
    if (!document.isObject())
        throw DecodingError(u"The column display_json does not hold a JSON object."_qs);
    return TavrineDisplay::fromJson(document.object());
}

// ---- writing entries ----------------------------------------------------------------------------

// The statements that store entries, prepared once per transaction and reused for every entry.
// Values are bound in place (see SqliteStatement::bindText) and the JSON columns are written into
// buffers kept from entry to entry, so an entry costs no allocation of its own here.
class ItemWriter {
public:
    // `tablesEmptied`: replaceAll emptied items and commands in this transaction, so a row has
    // variants stored only when its path was written before in it, which is exactly when the row
    // is not a new one; a new row's id is larger than every id before it. That spares each entry
    // a scan of the whole commands table, which has no index on item_rowid.
    ItemWriter(SqliteTransaction& transaction, bool tablesEmptied)
        : tablesEmptied_(tablesEmptied)
        , upsertItem_(transaction.prepare(SQLiteMetadataStore::upsertItemSql))
        , selectRowID_(transaction.prepare("SELECT rowid FROM items WHERE source_path = ?"))
        , deleteCommands_(transaction.prepare("DELETE FROM commands WHERE item_rowid = ?"))
        , insertCommand_(transaction.prepare("INSERT INTO commands(id, item_rowid, name, command, "
                                             "expected_output) VALUES (?, ?, ?, ?, ?)")) {}

    // Encodes the entry, upserts its row, looks up the row id and then replaces the variants. The
    // id is looked up by path because SQLite's last insert id does not change when an upsert
    // updates an existing row.
    void write(const TavrineItem& item) {
        // Everything is encoded before the first statement runs.
        commandsJson_.truncate(0);
        commandsJson_ += '[';
        for (std::size_t i = 0; i < item.commands.size(); ++i) {
            if (i > 0)
                commandsJson_ += ',';
            item.commands[i].appendJson(commandsJson_, text_);
        }
        commandsJson_ += ']';
        encodeStrings(tagsJson_, item.tags);
        encodeStrings(aliasesJson_, item.aliases);
        encodeStrings(topicsJson_, item.topics);
        displayJson_.truncate(0);
        if (item.display)
            item.display->appendJson(displayJson_);

        SqliteStatement& upsert = upsertItem_;
        // SQLite refuses to bind to a statement that was stepped and not reset, so each reuse
        // starts with a rewind.
        upsert.rewind();
        // The numbers are parameter positions in upsertItemSql; a column inserted there shifts the
        // positions of those after it here.
        upsert.bindText(1, item.id.view(text_));
        upsert.bindText(2, item.schema.view(text_));
        upsert.bindText(3, rawValue(item.type));
        upsert.bindText(4, item.sourcePath.view(text_));
        upsert.bindText(5, item.relativePath.view(text_));
        upsert.bindText(6, item.name.view(text_));
        upsert.bindText(7, item.description.view(text_));
        // Left unset, these two are stored as NULL, whereas texts such as script or workaround are
        // stored as given even when empty. decodeItem reads them back as optional for that reason.
        upsert.bindOptionalText(8, item.bugID);
        upsert.bindOptionalText(9, item.command);
        upsert.bindUtf8(10, commandsJson_);
        upsert.bindText(11, item.scriptLanguage.view(text_));
        upsert.bindText(12, item.script.view(text_));
        upsert.bindText(13, item.expectedOutput.view(text_));
        upsert.bindText(14, item.workaround.view(text_));
        upsert.bindText(15, item.resolution.view(text_));
        if (item.display)
            upsert.bindUtf8(16, displayJson_);
        else
            upsert.bindNull(16);
        upsert.bindUtf8(17, tagsJson_);
        upsert.bindUtf8(18, aliasesJson_);
        upsert.bindUtf8(19, topicsJson_);
        upsert.bindText(20, item.notes.view(text_));
        upsert.bindDouble(21, item.modifiedAt);
        finish(upsert);

        selectRowID_.rewind();
        selectRowID_.bindText(1, item.sourcePath.view(text_));
        // The row was written just above, so finding none means that it is not stored under this
        // path, and the variants would have no row to belong to.
        if (!selectRowID_.step())
            throw TavrineError::database(u"Unable to fetch rowID for "_qs + item.sourcePath + u"."_qs);
        const std::int64_t rowID = selectRowID_.int64(0);
        // The id is copied out by now; the rewind ends the SELECT at its first row, so that it
        // does not stay open during the writes below.
        selectRowID_.rewind();

        // With emptied tables, rows 1, 2 and 3 skip the delete. If a fourth entry repeats the path
        // of row 2, its id 2 is not above 3, so the variants of the earlier entry are deleted.
        const bool mayHaveCommands = !tablesEmptied_ || rowID <= largestRowID_;
        // Raised only after the test above; the other way round every row would look like an old
        // one and pay for the delete.
        largestRowID_ = std::max(largestRowID_, rowID);
        if (mayHaveCommands) {
            deleteCommands_.rewind();
            deleteCommands_.bindInt64(1, rowID);
            finish(deleteCommands_);
        }
        // The same variants are also in commands_json, and that column is the one decodeItem
        // reads, so the two must be written together.
        for (const TavrineCommand& variant : item.commands) {
            insertCommand_.rewind();
            insertCommand_.bindText(1, variant.id.view(text_));
            insertCommand_.bindInt64(2, rowID);
            insertCommand_.bindText(3, variant.name.view(text_));
            insertCommand_.bindText(4, variant.command.view(text_));
            insertCommand_.bindText(5, variant.expectedOutput.view(text_));
            finish(insertCommand_);
        }
    }

private:
    static void encodeStrings(QByteArray& out, const CompactList<QString>& strings) {
        out.truncate(0);
        json::appendStringArray(out, strings);
    }

    // SQLite does the work of a write inside step(), so the statement is stepped until it reports
    // no further row.
    static void finish(SqliteStatement& statement) {
        while (statement.step()) {
        }
    }

    bool tablesEmptied_;
    // Starts at the lowest value so that the first row written counts as a new one.
    std::int64_t largestRowID_ = std::numeric_limits<std::int64_t>::min();
    SqliteStatement upsertItem_;
    SqliteStatement selectRowID_;
    SqliteStatement deleteCommands_;
    SqliteStatement insertCommand_;
    QByteArray commandsJson_;
    QByteArray tagsJson_;
    QByteArray aliasesJson_;
    QByteArray topicsJson_;
    QByteArray displayJson_;
    QString text_; // compact texts decoded for binding
};

// ---- migrations ----------------------------------------------------------------------------------

void addColumnIfMissing(SqliteTransaction& transaction, const QString& table, const QString& column,
                        const QString& definition) {
    // SQLite has no IF NOT EXISTS for ADD COLUMN, so the present columns are listed first. This
    // lets a migration step run again on a table that has some of them.
    const std::vector<SqliteRow> columns =
        transaction.fetchAll((u"PRAGMA table_info("_qs + table + u")"_qs).toStdString());
    for (const SqliteRow& row : columns)
        if (row.text(u"name"_qs) == column)
            return;
    // Names cannot be bound as parameters, so table, column and definition are pasted into the SQL
    // and must be fixed texts of this code.
    transaction.execute(
        (u"ALTER TABLE "_qs + table + u" ADD COLUMN "_qs + column + u" "_qs + definition).toStdString());
}

// Run by v3 and again by v7; columns already there are left alone the second time.
void addRichFieldColumns(SqliteTransaction& transaction) {
    // SQLite accepts a new NOT NULL column only with a default that is not NULL, and existing rows
    // then read as an empty text.
    const QString text = u"TEXT NOT NULL DEFAULT ''"_qs;
    addColumnIfMissing(transaction, u"items"_qs, u"expected_output"_qs, text);
    addColumnIfMissing(transaction, u"items"_qs, u"workaround"_qs, text);
    addColumnIfMissing(transaction, u"items"_qs, u"resolution"_qs, text);
    // This one may be NULL, which decodeDisplay reads as no display, so old rows need no default.
    addColumnIfMissing(transaction, u"items"_qs, u"display_json"_qs, u"TEXT"_qs);
    addColumnIfMissing(transaction, u"commands"_qs, u"expected_output"_qs, text);
}

// Run by v5 and again by v7, with the same effect on columns already present.
void addScriptColumns(SqliteTransaction& transaction) {
    const QString text = u"TEXT NOT NULL DEFAULT ''"_qs;
    addColumnIfMissing(transaction, u"items"_qs, u"script_language"_qs, text);
    addColumnIfMissing(transaction, u"items"_qs, u"script"_qs, text);
}

// IF EXISTS is needed because v2, v4 and v6 create nothing in this chain, so a database made by it
// has none of these tables.
void dropSearchArtifacts(SqliteTransaction& transaction) {
    transaction.execute("DROP TABLE IF EXISTS item_fts");
    transaction.execute("DROP TABLE IF EXISTS item_prose_fts");
    transaction.execute("DROP TABLE IF EXISTS item_trigram_fts");
    transaction.execute("DROP TABLE IF EXISTS vocabulary");
}

// The import base's table as this version writes it; one of another layout (a damaged file) is made
// again, empty: the base is only a short cut, and without it the next import reads every file.
void makeImportBaseTable(SqliteTransaction& transaction) {
    // A missing table gives no rows here and so an empty set, which counts as incomplete below.
    QSet<QString> present;
    for (const SqliteRow& row : transaction.fetchAll("SELECT name FROM pragma_table_info('import_base')"))
        present.insert(row.text(u"name"_qs));
    // The column names are taken from the create text itself: a line indented by four spaces holds
    // one column and its first word is the name. The line layout of that SQL therefore matters.
    const QStringList lines = fromAscii(SQLiteMetadataStore::createImportBaseSql).split(u'\n');
    // Just missing columns make the table incomplete; additional ones are tolerated.
    bool complete = !present.isEmpty();
    for (const QString& line : lines) {
        if (line.startsWith(u"    "_qs) && !present.contains(line.trimmed().section(u' ', 0, 0)))
            complete = false;
    }
    if (!complete) {
        transaction.execute("DROP TABLE IF EXISTS import_base");
        transaction.execute(SQLiteMetadataStore::createImportBaseSql);
    }
    // The table has one row, with id 1, which the other statements read or update. The insert
    // makes it when absent and leaves an existing row, and so its revision, as it is.
    transaction.execute("INSERT OR IGNORE INTO import_base(id, entries_revision) VALUES (1, 0)");
}

// Must run in the transaction that changes the entries, so that both are committed or neither is.
// importBase() compares this number with the one saved beside the base.
void raiseEntriesRevision(SqliteTransaction& transaction) {
    transaction.execute("UPDATE import_base SET entries_revision = entries_revision + 1 WHERE id = 1");
}

QByteArray encodeSummary(const ImportSummary& summary) {
    QJsonArray issues;
    for (const ImportIssue& issue : summary.issues)
        issues.append(QJsonObject{{u"path"_qs, issue.path}, {u"message"_qs, issue.message}});
    // The count is written as a string, since a JSON number read back as a double is exact only up
    // to 2^53. decodeSummary expects the string.
    const QJsonObject object{{u"importedCount"_qs, QString::number(summary.importedCount)},
                             {u"issues"_qs, issues}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Accepts just the shape encodeSummary writes. What it throws ends in importBase(), which then
// reports that there is no base.
ImportSummary decodeSummary(const QString& text) {
    const QJsonDocument document = parseJson(u"summary_json"_qs, text);
    if (!document.isObject())
        throw DecodingError(u"The column summary_json does not hold a JSON object."_qs);
    const QJsonObject object = document.object();
    ImportSummary summary;
    bool counted = false;
    summary.importedCount = json::requiredString(object, u"importedCount"_qs).toLongLong(&counted);
    // toLongLong gives 0 for text that is no number, so `counted` is what tells that from a real
    // "0".
    if (!counted || summary.importedCount < 0)
        throw DecodingError(u"The column summary_json holds no count of imported entries."_qs);
    if (!object.value(u"issues"_qs).isArray())
        throw DecodingError(u"The column summary_json holds no list of issues."_qs);
    for (const QJsonValue& value : object.value(u"issues"_qs).toArray()) {
        if (!value.isObject())
            throw DecodingError(u"The column summary_json holds an issue that is not a JSON object."_qs);
        const QJsonObject issue = value.toObject();
        summary.issues.push_back(
            {json::requiredString(issue, u"path"_qs), json::requiredString(issue, u"message"_qs)});
    }
    return summary;
}

SqliteMigrator makeMigrator() {
    SqliteMigrator migrator;
    const auto nothing = [](SqliteTransaction&) {};
    migrator.registerMigration(u"v1"_qs, [](SqliteTransaction& transaction) {
        transaction.execute(SQLiteMetadataStore::createItemsSql);
        transaction.execute(SQLiteMetadataStore::createCommandsSql);
        transaction.execute(SQLiteMetadataStore::createUsageEventsSql);
    });
    // The steps that do nothing still count: their names are part of migrationNames(), whose size
    // is saved with each import base.
    migrator.registerMigration(u"v2-vocabulary"_qs, nothing);
    migrator.registerMigration(u"v3-rich-fields"_qs, addRichFieldColumns);
    migrator.registerMigration(u"v4-search-relevance-indexes"_qs, nothing);
    migrator.registerMigration(u"v5-script-items"_qs, addScriptColumns);
    migrator.registerMigration(u"v6-trigram-search-index"_qs, nothing);
    // The column steps run again here for databases that lack some of these columns; for the
    // others they change nothing.
    migrator.registerMigration(u"v7-remove-sqlite-search-indexes"_qs, [](SqliteTransaction& transaction) {
        dropSearchArtifacts(transaction);
        addRichFieldColumns(transaction);
        addScriptColumns(transaction);
    });
    migrator.registerMigration(u"v8-import-base"_qs, makeImportBaseTable);
    return migrator;
}

// The list is built at the first call, once even if several threads arrive together, and then
// shared by all stores.
const SqliteMigrator& migrator() {
    static const SqliteMigrator instance = makeMigrator();
    return instance;
}

// ---- reading ----------------------------------------------------------------------------------------

constexpr std::string_view selectItemColumns =
    "SELECT rowid, item_id, schema, type, source_path, relative_path, name, description, bug_id, command,\n"
    "    commands_json, script_language, script, expected_output, workaround, resolution, display_json,\n"
    "    tags_json, aliases_json, topics_json, notes, modified_at\n";

// `clauses` goes into the SQL as it stands, so it must be a fixed text of this code with its
// values left as ? parameters.
std::string selectItemsSql(std::string_view clauses) {
    return std::string(selectItemColumns) + "FROM items " + std::string(clauses);
}

// Column positions of the item selections, found by name once per read.
struct ItemColumns {
    // Looking columns up by name keeps decodeItem independent of their order in the SELECT; only
    // the names have to match.
    explicit ItemColumns(const SqliteStatement& statement)
        : rowID(statement.columnIndex(u"rowid"_qs))
        , itemID(statement.columnIndex(u"item_id"_qs))
        , schema(statement.columnIndex(u"schema"_qs))
        , type(statement.columnIndex(u"type"_qs))
        , sourcePath(statement.columnIndex(u"source_path"_qs))
        , relativePath(statement.columnIndex(u"relative_path"_qs))
        , name(statement.columnIndex(u"name"_qs))
        , description(statement.columnIndex(u"description"_qs))
        , bugID(statement.columnIndex(u"bug_id"_qs))
        , command(statement.columnIndex(u"command"_qs))
        , commandsJson(statement.columnIndex(u"commands_json"_qs))
        , scriptLanguage(statement.columnIndex(u"script_language"_qs))
        , script(statement.columnIndex(u"script"_qs))
        , expectedOutput(statement.columnIndex(u"expected_output"_qs))
        , workaround(statement.columnIndex(u"workaround"_qs))
        , resolution(statement.columnIndex(u"resolution"_qs))
        , displayJson(statement.columnIndex(u"display_json"_qs))
        , tagsJson(statement.columnIndex(u"tags_json"_qs))
        , aliasesJson(statement.columnIndex(u"aliases_json"_qs))
        , topicsJson(statement.columnIndex(u"topics_json"_qs))
        , notes(statement.columnIndex(u"notes"_qs))
        , modifiedAt(statement.columnIndex(u"modified_at"_qs)) {}

    int rowID, itemID, schema, type, sourcePath, relativePath, name, description, bugID, command,
        commandsJson, scriptLanguage, script, expectedOutput, workaround, resolution, displayJson, tagsJson,
        aliasesJson, topicsJson, notes, modifiedAt;
};

// One items row is enough for a whole entry, as the variants come from commands_json and not from
// the commands table. A broken JSON column throws a DecodingError, for decodeRows to catch.
TavrineItem decodeItem(const SqliteStatement& row, const ItemColumns& c) {
    TavrineItem item;
    item.id = row.text(c.itemID);
    item.schema = row.text(c.schema);
    // A type this version does not know reads as a command.
    item.type = tavrineItemTypeFromRaw(row.text(c.type)).value_or(TavrineItemType::command);
    item.sourcePath = row.text(c.sourcePath);
    item.relativePath = row.text(c.relativePath);
    item.name = row.text(c.name);
    item.description = row.text(c.description);
    item.bugID = row.optionalText(c.bugID);
    item.command = row.optionalText(c.command);
    item.commands = decodeCommands(row.text(c.commandsJson));
    item.scriptLanguage = row.text(c.scriptLanguage);
    item.script = row.text(c.script);
    item.expectedOutput = row.text(c.expectedOutput);
    item.workaround = row.text(c.workaround);
    item.resolution = row.text(c.resolution);
    item.display = decodeDisplay(row.optionalText(c.displayJson));
    item.tags = decodeStrings(u"tags_json"_qs, row.text(c.tagsJson));
    item.aliases = decodeStrings(u"aliases_json"_qs, row.text(c.aliasesJson));
    item.topics = decodeStrings(u"topics_json"_qs, row.text(c.topicsJson));
    item.notes = row.text(c.notes);
    item.modifiedAt = row.real(c.modifiedAt);
    return item;
}

ImportIssue unreadableRow(const SqliteStatement& row, const ItemColumns& c, const QString& reason) {
    // The statement must still stand on the failing row, because path and row id are read from it.
    // When the path is not text, the row id names the entry instead, as in "items row 7".
    const SqliteValue path = row.value(c.sourcePath);
    if (path.type() == SqliteValue::Type::text) {
        const QString sourcePath = path.toText();
        return {sourcePath, u"The stored entry for "_qs + QFileInfo(sourcePath).fileName() +
                                u" could not be read: "_qs + reason};
    }
    const QString where = u"items row "_qs + QString::number(row.int64(c.rowID));
    return {where, u"The stored entry in "_qs + where + u" could not be read: "_qs + reason};
}

// A counter as stored; a count past the 64-bit range (SQLite turns the overflowing sum into a real
// number) reads as the largest count. Anything else unreadable gives none.
std::optional<SearchUsageSnapshot> decodeUsage(const SqliteStatement& row) {
    // Expects the id, the count and the time at positions 0, 1 and 2, as both usage queries select
    // them.
    SearchUsageSnapshot snapshot;
    const SqliteValue count = row.value(1);
    if (count.type() == SqliteValue::Type::integer) {
        snapshot.copyCount = count.toInt64();
    } else if (count.type() == SqliteValue::Type::real && !std::isnan(count.toDouble())) {
        // This is 2^63, one more than the largest 64-bit integer, which has no exact double of its
        // own. Casting a double outside the range is undefined behaviour, so both ends are tested
        // first: 1e19 gives the maximum. The lower end, -2^63, fits and is cast.
        constexpr double limit = 9223372036854775808.0;
        const double value = count.toDouble();
        snapshot.copyCount = value >= limit   ? std::numeric_limits<std::int64_t>::max()
                             : value < -limit ? std::numeric_limits<std::int64_t>::min()
                                              : static_cast<std::int64_t>(value);
    } else {
        return std::nullopt;
    }
    const SqliteValue last = row.value(2);
    // A NULL time is accepted and leaves lastCopiedAt as constructed; a text or a blob voids the
    // whole counter.
    if (last.type() == SqliteValue::Type::integer || last.type() == SqliteValue::Type::real)
        snapshot.lastCopiedAt = last.toDouble();
    else if (!last.isNull())
        return std::nullopt;
    return snapshot;
}

// For 3 it gives "?,?,?".
QString placeholders(qsizetype count) {
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        text += i ? u",?"_qs : u"?"_qs;
    return text;
}

} // namespace

// ---- opening -----------------------------------------------------------------------------------------

SQLiteMetadataStore::SQLiteMetadataStore(const QString& databasePath)
    : database_(withFolderCreated(databasePath)) {
    // The migrations add missing columns, so they must run before checkLayout() looks for them;
    // the other way round an older database would be refused.
    migrate();
    checkLayout();
}

// Used by inMemory(), whose database is in fact a file in a temporary folder, so that listing()
// and itemsWithIDs() can open it again by path. temporaryFolder_ must be declared before
// database_: the path comes from it, and it then outlives the connection when the store is
// destroyed.
SQLiteMetadataStore::SQLiteMetadataStore(std::unique_ptr<QTemporaryDir> folder)
    : temporaryFolder_(std::move(folder))
    , database_(temporaryFolder_->filePath(u"metadata.sqlite"_qs)) {
    migrate();
    checkLayout();
}

std::unique_ptr<SQLiteMetadataStore> SQLiteMetadataStore::inMemory() {
    return std::unique_ptr<SQLiteMetadataStore>(
        new SQLiteMetadataStore(makeTemporaryFolder(u"a metadata database"_qs)));
}

SQLiteMetadataStore::~SQLiteMetadataStore() = default;

// importBase() compares the size of this list with the one saved, so adding a migration voids the
// bases stored before it.
const QStringList& SQLiteMetadataStore::migrationNames() {
    static const QStringList names = migrator().names();
    return names;
}

void SQLiteMetadataStore::migrate() {
    migrator().migrate(database_);
    // Run at every opening and not only as migration v8, so that a table damaged since then is
    // made again. On a complete table it changes nothing unless the row is absent.
    database_.write(makeImportBaseTable);
}

// Tables of the same names but another layout (another program's file, a damaged one) are refused
// here, rather than failing on every later read or write.
void SQLiteMetadataStore::checkLayout() {
    struct Table {
        QString name;
        std::string_view createSql;
    };
    // import_base is not among them, because makeImportBaseTable rebuilds that one instead of
    // refusing the file.
    const Table tables[] = {{u"items"_qs, createItemsSql},
                            {u"commands"_qs, createCommandsSql},
                            {u"usage_events"_qs, createUsageEventsSql}};
    database_.read([&](SqliteTransaction& transaction) {
        for (const Table& table : tables) {
            QSet<QString> present;
            for (const SqliteRow& row :
                 transaction.fetchAll("SELECT name FROM pragma_table_info(?)", {table.name}))
                present.insert(row.text(u"name"_qs));
            if (present.isEmpty())
                throw SqliteError::unexpectedLayout(database_.path(),
                                                    u"the table "_qs + table.name + u" is missing."_qs);
            // The column names are the first word of each indented line of the create statement.
            const QStringList lines = fromAscii(table.createSql).split(u'\n');
            for (const QString& line : lines) {
                if (!line.startsWith(u"    "_qs))
                    continue;
                const QString column = line.trimmed().section(u' ', 0, 0);
                // Only an absent column is an error; further columns are let through.
                if (!present.contains(column))
                    throw SqliteError::unexpectedLayout(database_.path(), u"the table "_qs + table.name +
                                                                              u" has no column "_qs + column +
                                                                              u"."_qs);
            }
        }
    });
}

// ---- writing ------------------------------------------------------------------------------------------

void SQLiteMetadataStore::moveUsage(SqliteTransaction& transaction, const std::vector<UsageMove>& moves) {
    if (moves.empty())
        return;
    // All old rows go first, so that ids which trade places do not add up each other's counts.
    SqliteStatement remove = transaction.prepare("DELETE FROM usage_events WHERE item_id = ?");
    // If A with 3 copies becomes B while B with 5 becomes A, both rows go and then B gets 3 and A
    // gets 5. Done pair by pair, A's 3 would be added to B's old row and be deleted with it.
    for (const UsageMove& move : moves)
        remove.run({move.oldID});
    // A counter already under the new id is merged: counts add up, the later copy time stays.
    SqliteStatement merge = transaction.prepare(
        "INSERT INTO usage_events(item_id, copy_count, last_copied_at)\n"
        "VALUES (?, ?, ?)\n"
        "ON CONFLICT(item_id) DO UPDATE SET\n"
        "    copy_count = copy_count + excluded.copy_count,\n"
        "    last_copied_at = coalesce(max(last_copied_at, excluded.last_copied_at), last_copied_at,\n"
        "                              excluded.last_copied_at)");
    // SQLite's max() of two values is NULL when either is NULL, hence the coalesce in the
    // statement: a single known time is kept, and two unknown ones stay NULL.
    for (const UsageMove& move : moves)
        merge.run({move.newID, move.copyCount, move.lastCopiedAt});
}

// Only the source path links a stored entry to its successor, as the parser gives each entry a new
// id. So the counters are collected first, the rows replaced next and the counters moved last, all
// in one transaction that takes effect whole or not at all.
void SQLiteMetadataStore::replaceAll(const std::vector<TavrineItem>& items) {
    database_.write([&](SqliteTransaction& transaction) {
        // The counters of the stored entries, by path, before the rows go.
        struct StoredUsage {
            QString sourcePath;
            UsageMove move;
        };
        std::vector<StoredUsage> stored;
        {
            // The inner block ends this statement before the tables it reads are emptied.
            SqliteStatement select =
                transaction.prepare("SELECT items.source_path, usage_events.item_id, "
                                    "usage_events.copy_count, usage_events.last_copied_at\n"
                                    "FROM items JOIN usage_events ON usage_events.item_id = items.item_id");
            while (select.step()) {
                const SqliteValue path = select.value(0);
                const SqliteValue id = select.value(1);
                // A path or id that is not text could not be matched again below, so such a row is
                // passed over. The new id stays empty until the new entries are in.
                if (path.type() == SqliteValue::Type::text && id.type() == SqliteValue::Type::text)
                    stored.push_back(
                        {path.toText(), {id.toText(), QString(), select.value(2), select.value(3)}});
            }
        }

        raiseEntriesRevision(transaction);
        // The variants go before the items, whose row ids they refer to.
        transaction.execute("DELETE FROM commands");
        transaction.execute("DELETE FROM items");

        // `true` holds only because both tables were emptied just above in this transaction. With
        // old variants left in place, the writer could skip a delete that is needed.
        ItemWriter writer(transaction, true);
        for (const TavrineItem& item : items)
            writer.write(item);

        // A counter follows its path to the id of the entry now stored there (the last one given
        // for that path).
        std::vector<UsageMove> moves;
        SqliteStatement current = transaction.prepare("SELECT item_id FROM items WHERE source_path = ?");
        for (StoredUsage& entry : stored) {
            current.rewind();
            current.bindText(1, entry.sourcePath);
            // A path with no entry now has no new id to move to, so its counter takes no part in
            // the move.
            if (!current.step())
                continue;
            const SqliteValue id = current.value(0);
            current.rewind();
            // With the same id the counter already sits where it belongs.
            if (id.type() != SqliteValue::Type::text || id.toText() == entry.move.oldID)
                continue;
            entry.move.newID = id.toText();
            moves.push_back(std::move(entry.move));
        }
        moveUsage(transaction, moves);
    });
    database_.releaseMemory();
}

void SQLiteMetadataStore::upsert(const TavrineItem& item) {
    database_.write([&](SqliteTransaction& transaction) {
        // The counter has to be read before the write, because the upsert may replace the row's
        // item_id and with it the link from the path to the old counter.
        const std::optional<SqliteRow> stored = transaction.fetchOne(
            "SELECT usage_events.item_id, usage_events.copy_count, usage_events.last_copied_at\n"
            "FROM items JOIN usage_events ON usage_events.item_id = items.item_id\n"
            "WHERE items.source_path = ?",
            {item.sourcePath.toString()});
        raiseEntriesRevision(transaction);
        // Nothing was emptied here, so the row may have variants from earlier transactions and the
        // writer has to delete them every time.
        ItemWriter writer(transaction, false);
        writer.write(item);
        if (stored && stored->value(0).type() == SqliteValue::Type::text &&
            stored->value(0).toText() != item.id)
            moveUsage(transaction,
                      {{stored->value(0).toText(), item.id, stored->value(1), stored->value(2)}});
    });
}

// Removes entries together with their variants and counters, whereas replaceAll carries counters
// over to the new ids. Unknown paths are skipped, but the revision rises even if none was found,
// which costs no more than a full read at the next import.
void SQLiteMetadataStore::deleteSourcePaths(const QStringList& sourcePaths) {
    if (sourcePaths.isEmpty())
        return;
    database_.write([&](SqliteTransaction& transaction) {
        raiseEntriesRevision(transaction);
        SqliteStatement select =
            transaction.prepare("SELECT rowid, item_id FROM items WHERE source_path = ?");
        SqliteStatement deleteCommands = transaction.prepare("DELETE FROM commands WHERE item_rowid = ?");
        SqliteStatement deleteUsage = transaction.prepare("DELETE FROM usage_events WHERE item_id = ?");
        SqliteStatement deleteItem = transaction.prepare("DELETE FROM items WHERE rowid = ?");
        for (const QString& path : sourcePaths) {
            select.reset();
            select.bindAll({path});
            if (!select.step())
                continue;
            const std::int64_t rowID = select.int64(0);
            const SqliteValue itemID = select.value(1);
            // Both values are copied out and the SELECT is reset before the deletes, so no read of
            // items is open while its row is removed.
            select.reset();
            // Variants and counter go first, since they are found through the row id and item id
            // of the row deleted last.
            deleteCommands.run({rowID});
            deleteUsage.run({itemID});
            deleteItem.run({rowID});
        }
    });
}

void SQLiteMetadataStore::recordCopy(const QString& itemID) {
    // Taken before the transaction, so that waiting for the database does not shift the time of
    // the copy.
    const Timestamp now = time::now();
    database_.write([&](SqliteTransaction& transaction) {
        // The entries revision is left alone: a copy changes a counter and no entry, so a saved
        // import base stays valid.
        transaction.execute(recordCopySql, {itemID, now});
    });
}

// ---- reading -----------------------------------------------------------------------------------------

std::int64_t SQLiteMetadataStore::countItems() {
    const std::int64_t items = database_.read([](SqliteTransaction& transaction) -> std::int64_t {
        const std::optional<SqliteValue> count = transaction.fetchValue("SELECT COUNT(*) FROM items");
        return count && !count->isNull() ? count->toInt64(u"COUNT(*)"_qs) : 0;
    });
    // Counting reads every page of the table into the cache, where nothing needs them afterwards.
    database_.releaseMemory();
    return items;
}

// -1 stands for a revision that cannot be read. saveImportBase refuses negative numbers, so no
// base is saved on the strength of it.
std::int64_t SQLiteMetadataStore::entriesRevision() {
    return database_.read([](SqliteTransaction& transaction) -> std::int64_t {
        const std::optional<SqliteValue> revision =
            transaction.fetchValue("SELECT entries_revision FROM import_base WHERE id = 1");
        return revision && revision->type() == SqliteValue::Type::integer ? revision->toInt64() : -1;
    });
}

// Saves the base only if the entries are still at the revision the caller read; false means that
// nothing was written. With revision 7 given and 8 stored, the base describes older entries and is
// refused.
bool SQLiteMetadataStore::saveImportBase(const ImportBase& base, std::int64_t revision) {
    const QByteArray summary = encodeSummary(base.summary);
    // The comparison and the update share one write transaction, so no other write can change the
    // entries between them.
    return database_.write([&](SqliteTransaction& transaction) {
        const std::optional<SqliteValue> current =
            transaction.fetchValue("SELECT entries_revision FROM import_base WHERE id = 1");
        if (revision < 0 || !current || current->type() != SqliteValue::Type::integer ||
            current->toInt64() != revision)
            return false;
        // base_revision becomes equal to entries_revision, which is what importBase() asks for.
        // Without new stamps a NULL is bound, and the coalesce keeps the ones already stored.
        transaction.execute(
            "UPDATE import_base SET base_revision = ?, migrations = ?, root = ?, fingerprint = ?,\n"
            "    parser = ?, summary_json = ?, stamps = coalesce(?, stamps)\nWHERE id = 1",
            {revision, static_cast<std::int64_t>(migrationNames().size()), base.root, base.fingerprint,
             base.parser, QString::fromUtf8(summary),
             base.stamps ? SqliteValue(*base.stamps) : SqliteValue()});
        return true;
    });
}

std::optional<ImportBase> SQLiteMetadataStore::importBase() {
    try {
        return database_.read([](SqliteTransaction& transaction) -> std::optional<ImportBase> {
            const std::optional<SqliteRow> row = transaction.fetchOne(
                "SELECT entries_revision, base_revision, migrations, root, fingerprint,\n"
                "    parser, summary_json, stamps\nFROM import_base WHERE id = 1");
            // A base counts only while the entries are as it left them and the number of
            // migrations is the same. A NULL base_revision means that none was saved yet.
            if (!row || row->isNull(u"base_revision"_qs) ||
                row->int64(u"base_revision"_qs) != row->int64(u"entries_revision"_qs) ||
                row->int64(u"migrations"_qs) != migrationNames().size())
                return std::nullopt;
            ImportBase base;
            base.root = row->text(u"root"_qs);
            base.fingerprint = row->text(u"fingerprint"_qs);
            base.parser = row->text(u"parser"_qs);
            base.summary = decodeSummary(row->text(u"summary_json"_qs));
            // Absent stamps leave base.stamps unset; the rest of the base is still returned.
            if (!row->isNull(u"stamps"_qs))
                base.stamps = row->value(u"stamps"_qs).toBlob(u"stamps"_qs);
            return base;
        });
    } catch (const Error&) {
        // Unreadable, it is as good as none: the next import reads every file.
        return std::nullopt;
    }
}

namespace {

// Rows read and decoded, in the order read, with the rows that could not be decoded.
struct DecodedRows {
    std::vector<TavrineItem> items;
    std::vector<ImportIssue> unreadable;
};

// Steps the statement, which selects the item columns, to its end.
void decodeRows(SqliteStatement& select, DecodedRows& into) {
    // Rows are appended to `into`, so itemsWithIDs can call this once for each id and gather them
    // all. The column positions are looked up once per call, before the first step.
    const ItemColumns columns(select);
    EntryTextPool repeated;
    while (select.step()) {
        // The entry is added only after it was decoded whole, so a failure leaves no partial one
        // behind. Errors other than DecodingError pass through and end the read.
        try {
            into.items.push_back(decodeItem(select, columns));
            repeated.share(into.items.back());
        } catch (const DecodingError& error) {
            into.unreadable.push_back(unreadableRow(select, columns, error.description()));
        }
    }
}

// Takes the caller's transaction, so that listing() gets names and counters from the same state of
// the database.
QHash<QString, SearchUsageSnapshot> readAllUsage(SqliteTransaction& transaction) {
    QHash<QString, SearchUsageSnapshot> snapshots;
    SqliteStatement statement =
        transaction.prepare("SELECT item_id, copy_count, last_copied_at\nFROM usage_events");
    while (statement.step()) {
        const SqliteValue id = statement.value(0);
        if (id.type() != SqliteValue::Type::text)
            continue;
        // An unreadable counter only costs its entry the usage boost.
        if (const std::optional<SearchUsageSnapshot> snapshot = decodeUsage(statement))
            snapshots.insert(id.toText(), *snapshot);
    }
    return snapshots;
}

} // namespace

std::vector<TavrineItem> SQLiteMetadataStore::allItems() {
    // A whole library's entries: their texts together, apart from the reading's scratch.
    const text::TextSlabs::Scope together;
    // One pass in the table's order, then sorted: looking each row up in name order costs more.
    DecodedRows all = database_.read([](SqliteTransaction& transaction) {
        DecodedRows rows;
        SqliteStatement select = transaction.prepare(selectItemsSql("ORDER BY rowid"));
        decodeRows(select, rows);
        return rows;
    });
    database_.releaseMemory();
    // By name in code-point order, which is the byte order of their UTF-8; equal names as stored.
    stableSortByName(all.items, [](const TavrineItem& item) -> const CompactText& { return item.name; });
    // The list replaces that of the call before, so unreadableRows() tells of the latest
    // allItems(). The lock is taken after reading and sorting, so others wait only for the swap.
    std::lock_guard lock(unreadableMutex_);
    unreadableRows_ = std::move(all.unreadable);
    // Returning a member of a local object copies it unless it is moved explicitly, and here that
    // would copy the whole library.
    return std::move(all.items);
}

SQLiteMetadataStore::Listing SQLiteMetadataStore::listing() {
    // A connection of its own leaves database_ out of this read. Entries and counters are then
    // read in one transaction and so fit together.
    SqliteDatabase connection(database_.path());
    return connection.read([](SqliteTransaction& transaction) {
        Listing listing;
        // No order is asked for, so callers must not rely on one.
        SqliteStatement select = transaction.prepare("SELECT item_id, name FROM items");
        while (select.step()) {
            const SqliteValue id = select.value(0);
            const SqliteValue name = select.value(1);
            // A row whose id or name is not text is left out without being reported.
            if (id.type() == SqliteValue::Type::text && name.type() == SqliteValue::Type::text)
                listing.entries.push_back({id.toText(), name.toText()});
        }
        listing.usage = readAllUsage(transaction);
        return listing;
    });
}

// The result follows the order of itemIDs: an unknown id adds nothing and a repeated one adds its
// entry again. Rows that cannot be decoded are dropped here and do not show up in
// unreadableRows().
std::vector<TavrineItem> SQLiteMetadataStore::itemsWithIDs(const QStringList& itemIDs) {
    SqliteDatabase connection(database_.path());
    return connection.read([&](SqliteTransaction& transaction) {
        DecodedRows rows;
        SqliteStatement select = transaction.prepare(selectItemsSql("WHERE item_id = ?"));
        for (const QString& id : itemIDs) {
            // The one prepared statement serves every id, so it is reset before the next id is
            // bound.
            select.reset();
            select.bind(1, id);
            decodeRows(select, rows);
        }
        return std::move(rows.items);
    });
}

std::vector<ImportIssue> SQLiteMetadataStore::unreadableRows() const {
    // The copy is made under the lock, so the caller can keep it while another allItems() replaces
    // the list.
    std::lock_guard lock(unreadableMutex_);
    return unreadableRows_;
}

QHash<QString, SearchUsageSnapshot> SQLiteMetadataStore::allUsageSnapshots() {
    return database_.read(readAllUsage);
}

// Ids without a readable counter are absent from the result, so a missing key has to be read as no
// known usage.
QHash<QString, SearchUsageSnapshot> SQLiteMetadataStore::usageSnapshots(const QStringList& itemIDs) {
    QHash<QString, SearchUsageSnapshot> snapshots;
    if (itemIDs.isEmpty())
        return snapshots;
    QStringList ids = itemIDs;
    // Sorting puts equal ids side by side, which std::unique needs to drop them; each id is then
    // bound once.
    std::sort(ids.begin(), ids.end(),
              [](const QString& a, const QString& b) { return text::codePointLess(a, b); });
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    database_.read([&](SqliteTransaction& transaction) {
        // Long lists are split so that no statement binds more parameters than SQLite allows.
        const qsizetype batch =
            std::max<qsizetype>(1, std::min<qsizetype>(usageBatchSize, transaction.hostParameterLimit()));
        // The SQL depends only on the number of ids, so the statement for a full batch is kept.
        // With a batch of 500 and 1200 ids it runs twice, and a second one is prepared for the
        // last 200.
        std::optional<SqliteStatement> full;
        // The batch size is at least 1, whatever limit SQLite reports, so `start` always moves on.
        for (qsizetype start = 0; start < ids.size(); start += batch) {
            const qsizetype count = std::min(batch, ids.size() - start);
            const auto makeStatement = [&] {
                const QString sql =
                    u"SELECT item_id, copy_count, last_copied_at\nFROM usage_events\nWHERE item_id IN ("_qs +
                    placeholders(count) + u")"_qs;
                return transaction.prepare(sql.toStdString());
            };
            std::optional<SqliteStatement> partial;
            SqliteStatement* statement = nullptr;
            if (count == batch) {
                if (!full)
                    full.emplace(makeStatement());
                statement = &*full;
            } else {
                partial.emplace(makeStatement());
                statement = &*partial;
            }
            statement->reset();
            // SQLite counts parameters from 1, the list counts from 0.
            for (qsizetype i = 0; i < count; ++i)
                statement->bind(int(i + 1), ids.at(start + i));
            while (statement->step()) {
                const SqliteValue id = statement->value(0);
                if (id.type() != SqliteValue::Type::text)
                    continue;
                // An unreadable counter only costs its entry the usage boost.
                if (const std::optional<SearchUsageSnapshot> snapshot = decodeUsage(*statement))
                    snapshots.insert(id.toText(), *snapshot);
            }
            statement->reset();
        }
    });
    return snapshots;
}

} // namespace tavrine
