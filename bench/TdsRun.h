#pragma once

class QueryRun;

// Run Query against the TDS server through FreeTDS, beside the floor and unixODBC's isql
// through the same driver, each the shortest of a few rounds taken in turn.
void benchOverTds(QueryRun& queryRun);
