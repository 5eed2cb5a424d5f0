// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A small owner of SQLite's C interface: a connection and its statements
// close with their scope, and every failure is a TSqliteError carrying
// SQLite's own message and the statement it met.
class TSqliteError : public std::runtime_error {
public:
    TSqliteError(const std::string& what, int code) : std::runtime_error(what), Code(code) {}
    int Code;
};

class TSqliteStatement;

class TSqliteDatabase {
public:
    enum class TMode { ReadOnly, ReadWrite, Create };
    // Fails with TSqliteError when the file cannot be opened in that mode.
    TSqliteDatabase(const std::string& path, TMode mode);
    ~TSqliteDatabase();
    TSqliteDatabase(const TSqliteDatabase&) = delete;
    TSqliteDatabase& operator=(const TSqliteDatabase&) = delete;

    // Runs statements that return no rows.
    void Execute(const std::string& sql);
    // The first column of the first row as an integer (0 without a row).
    std::int64_t Integer(const std::string& sql);
    bool ReadOnly() const;
    std::int64_t LastInsertId() const;
    sqlite3* Handle() const { return Db; }
    [[noreturn]] void Fail(const std::string& doing, int code) const;

private:
    sqlite3* Db = nullptr;
};

class TSqliteStatement {
public:
    TSqliteStatement(TSqliteDatabase& db, const std::string& sql);
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Parameters count from 1, as in SQLite.
    TSqliteStatement& Bind(int index, std::int64_t value);
    TSqliteStatement& Bind(int index, double value);
    TSqliteStatement& Bind(int index, std::string_view text);
    TSqliteStatement& BindBlob(int index, std::string_view bytes);
    TSqliteStatement& BindNull(int index);
    // True while a row is there to read; false once the statement is done.
    bool Step();
    // Ready to be bound and stepped again.
    void Reset();

    // Columns count from 0.
    bool IsNull(int column) const;
    std::int64_t Integer(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;

private:
    TSqliteDatabase& Db;
    sqlite3_stmt* Statement = nullptr;
    std::string Sql;
};

// A transaction that rolls back unless committed.
class TSqliteTransaction {
public:
    // IMMEDIATE: the write lock is taken at once, so that two writers wait
    // their turn (busy timeout) instead of failing half way.
    explicit TSqliteTransaction(TSqliteDatabase& db);
    ~TSqliteTransaction();
    void Commit();

private:
    TSqliteDatabase& Db;
    bool Done = false;
};
