// SPDX-License-Identifier: GPL-3.0-or-later
#include "study/Sqlite.h"

#include <sqlite3.h>

// Wraps SQLite's C calls so that scope frees what they open and a failing open, bind or step
// becomes a thrown TSqliteError. A statement is prepared against a database, bound by chained
// calls, stepped row by row and read by column; a transaction sends BEGIN, COMMIT and ROLLBACK
// through Execute. Statements and transactions hold a reference to their database, so they must be
// destroyed before it.
TSqliteDatabase::TSqliteDatabase(const std::string& path, TMode mode) {
    int flags = SQLITE_OPEN_FULLMUTEX;
    if (mode == TMode::ReadOnly) flags |= SQLITE_OPEN_READONLY;
    if (mode == TMode::ReadWrite) flags |= SQLITE_OPEN_READWRITE;
    if (mode == TMode::Create) flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int code = sqlite3_open_v2(path.c_str(), &Db, flags, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually leaves a handle even when opening fails. Its message must be copied
        // before the close, which frees the handle; without a handle only the code can be
        // explained.
        const std::string message = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(code);
        sqlite3_close(Db);
        Db = nullptr;
        throw TSqliteError(message, code);
    }
    sqlite3_extended_result_codes(Db, 1);
}

TSqliteDatabase::~TSqliteDatabase() { sqlite3_close(Db); }

// The message belongs to the connection's latest failed call, so this must run before another call
// on the same connection replaces it.
void TSqliteDatabase::Fail(const std::string& doing, int code) const {
    throw TSqliteError(std::string(sqlite3_errmsg(Db)) + " (" + doing + ")", code);
}

void TSqliteDatabase::Execute(const std::string& sql) {
    char* error = nullptr;
    const int code = sqlite3_exec(Db, sql.c_str(), nullptr, nullptr, &error);
    if (code != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(code);
        // SQLite allocated this text and message already holds a copy, so it is freed before the
        // throw.
        sqlite3_free(error);
        throw TSqliteError(message + " (" + sql.substr(0, sql.find('\n')) + ")", code);
    }
}

std::int64_t TSqliteDatabase::Integer(const std::string& sql) {
    TSqliteStatement statement(*this, sql);
    return statement.Step() ? statement.Integer(0) : 0;
}

bool TSqliteDatabase::ReadOnly() const { return sqlite3_db_readonly(Db, "main") == 1; }

std::int64_t TSqliteDatabase::LastInsertId() const { return sqlite3_last_insert_rowid(Db); }

TSqliteStatement::TSqliteStatement(TSqliteDatabase& db, const std::string& sql) : Db(db), Sql(sql) {
    const int code = sqlite3_prepare_v2(Db.Handle(), sql.c_str(), static_cast<int>(sql.size()), &Statement, nullptr);
    if (code != SQLITE_OK) Db.Fail(sql, code);
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(Statement); }

TSqliteStatement& TSqliteStatement::Bind(int index, std::int64_t value) {
    const int code = sqlite3_bind_int64(Statement, index, value);
    if (code != SQLITE_OK) Db.Fail(Sql, code);
    return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, double value) {
    const int code = sqlite3_bind_double(Statement, index, value);
    if (code != SQLITE_OK) Db.Fail(Sql, code);
    return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, std::string_view text) {
    // TRANSIENT makes SQLite copy the text at once, so a caller may pass a temporary string.
    const int code = sqlite3_bind_text64(Statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK) Db.Fail(Sql, code);
    return *this;
}

TSqliteStatement& TSqliteStatement::BindBlob(int index, std::string_view bytes) {
    // An empty file is an empty blob, not NULL.
    const int code =
        sqlite3_bind_blob64(Statement, index, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (code != SQLITE_OK) Db.Fail(Sql, code);
    return *this;
}

TSqliteStatement& TSqliteStatement::BindNull(int index) {
    const int code = sqlite3_bind_null(Statement, index);
    if (code != SQLITE_OK) Db.Fail(Sql, code);
    return *this;
}

bool TSqliteStatement::Step() {
    const int code = sqlite3_step(Statement);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    Db.Fail(Sql, code);
}

// Rewinds the statement and sets its parameters back to NULL, so a loop must bind them all again.
// SQLite refuses to bind a statement that was stepped and not reset.
void TSqliteStatement::Reset() {
    sqlite3_reset(Statement);
    sqlite3_clear_bindings(Statement);
}

bool TSqliteStatement::IsNull(int column) const { return sqlite3_column_type(Statement, column) == SQLITE_NULL; }

std::int64_t TSqliteStatement::Integer(int column) const { return sqlite3_column_int64(Statement, column); }

double TSqliteStatement::Real(int column) const { return sqlite3_column_double(Statement, column); }

std::string TSqliteStatement::Text(int column) const {
    // The pointer is asked for first and the size after it, the order SQLite advises. NULL and a
    // zero-length blob both give a null pointer, hence an empty string.
    const void* data = sqlite3_column_blob(Statement, column);
    const int size = sqlite3_column_bytes(Statement, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)) : std::string();
}

TSqliteTransaction::TSqliteTransaction(TSqliteDatabase& db) : Db(db) { Db.Execute("BEGIN IMMEDIATE"); }

TSqliteTransaction::~TSqliteTransaction() {
    if (Done) return;
    try {
        Db.Execute("ROLLBACK");
    } catch (const TSqliteError&) {
    }
}

void TSqliteTransaction::Commit() {
    Db.Execute("COMMIT");
    // Set only once COMMIT has succeeded: if it throws, the destructor still sends ROLLBACK.
    Done = true;
}
