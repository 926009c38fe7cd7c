#!/usr/bin/env bash
# Makes the demo's small SQLite database: customers, products, orders and their lines, with
# every kind of value, NULLs and non-ASCII text among them.
set -euo pipefail
database=${1:?usage: make-sample-db.sh FILE}
rm -f "$database"
sqlite3 "$database" <<'SQL'
CREATE TABLE customers (
    id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, city VARCHAR(40), vip BIT,
    since DATE, credit NUMERIC(12,2), guid VARCHAR(36));
CREATE TABLE products (
    id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, price NUMERIC(10,2), weight_kg REAL,
    picture BLOB);
CREATE TABLE orders (
    id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers(id),
    ordered_at TIMESTAMP, shipped_at TIMESTAMP, note TEXT);
CREATE TABLE order_lines (
    order_id INTEGER REFERENCES orders(id), line INTEGER, product_id INTEGER REFERENCES products(id),
    quantity INTEGER, PRIMARY KEY (order_id, line));

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)
INSERT INTO customers
SELECT i,
       CASE i % 6 WHEN 0 THEN 'Jürgen Müller ' WHEN 1 THEN 'Zoë Ångström ' WHEN 2 THEN '山田太郎 '
                  WHEN 3 THEN 'Ola Nordmann ' WHEN 4 THEN 'Αλέξης Παπαδόπουλος ' ELSE 'Chloé 🚲 ' END || i,
       CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN 'München' WHEN 2 THEN '東京' WHEN 3 THEN 'Oslo' ELSE 'Zürich' END,
       CASE WHEN i % 7 = 0 THEN NULL ELSE i % 2 END,
       date('2015-01-01', '+' || (i * 37) || ' days'),
       CASE WHEN i % 9 = 0 THEN NULL ELSE round(i * 123.45, 2) END,
       lower(hex(randomblob(4))) || '-0000-4000-8000-' || printf('%012d', i)
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
INSERT INTO products
SELECT i, 'Product ' || i || CASE i % 4 WHEN 0 THEN ' – deluxe' WHEN 1 THEN ' «classic»' ELSE '' END,
       round(i * 3.75 + 0.99, 2), CASE WHEN i % 8 = 0 THEN NULL ELSE i * 0.125 END,
       CASE WHEN i % 3 = 0 THEN NULL ELSE randomblob(8) END
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
INSERT INTO orders
SELECT i, 1 + (i * 7) % 60, datetime('2024-01-01 08:00:00', '+' || (i * 733) || ' minutes'),
       CASE WHEN i % 5 = 0 THEN NULL ELSE datetime('2024-01-03 12:30:00', '+' || (i * 733) || ' minutes') END,
       CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN 'Bitte klingeln' WHEN 2 THEN '置き配希望' ELSE 'Leave at door' END
FROM n;

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200),
     l(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM l WHERE j < 3)
INSERT INTO order_lines
SELECT i, j, 1 + (i * j * 11) % 40, 1 + (i + j) % 9 FROM n, l WHERE (i + j) % 4 <> 0;
SQL
