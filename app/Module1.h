#pragma once

namespace db {
class Connection;
}

namespace Module1 {

// Start-up: the query window, then the login dialog over it, waiting until it closes.
void Main();

// The process's one connection, made at its first use and kept to the end.
db::Connection& cnSQL();

} // namespace Module1
