#pragma once

#include "db/CellReader.h"
#include "db/Column.h"
#include "db/Error.h"
#include "db/FetchedBlock.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace db {

// A result fetched many rows at a time into bound column arrays, each block copied out to be
// turned into values elsewhere. A cell that did not fit its buffer, or whose row the driver
// could not convert, is read with SQLGetData after positioning on its row, before the next
// fetch. Blocks start at one row and grow while the
// driver delivers them quickly, so that a server sending its rows slowly has each one shown as
// it comes, and a fast one soon has them fetched a block at a time.
class RowBlock {
public:
    // Binds every column, or gives nothing if a column is long or of unknown size: such a
    // result is read row by row.
    static std::unique_ptr<RowBlock> bind(SQLHSTMT statement, const std::vector<Column>& columns);

    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;

    // The most rows a block grows to.
    SQLULEN rowsPerBlock() const { return m_status.size(); }
    const std::vector<CellBinding>& bindings() const { return m_bindings; }
    // Fetches the next block into the given one, marked last at the end of the result or at a
    // failure, which comes after the rows the driver delivered before it; nothing is thrown.
    void fetch(FetchedBlock& block);

private:
    struct BoundColumn {
        Column column;
        std::vector<char> data;
        std::vector<SQLLEN> indicators;
    };

    RowBlock(SQLHSTMT statement, SQLULEN rows);
    bool fetchNext();
    void copyOut(FetchedBlock& block) const;
    FetchedBlock::Cell readPositioned(SQLULEN row, size_t column) const;
    SQLULEN deliveredRows() const;

    SQLHSTMT m_statement;
    std::vector<BoundColumn> m_columns;
    std::vector<CellBinding> m_bindings;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_blockRows = 1; // what the next fetch asks for
    SQLULEN m_askedRows = 0; // what the statement was last told to fetch
    SQLULEN m_fetched = 0;
    std::optional<Error> m_failure; // of the block fetched last, after its rows
};

} // namespace db
