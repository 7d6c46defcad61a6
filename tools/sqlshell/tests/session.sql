-- statements end with ';' and may span lines
SELECT 1 AS one, 'agua' AS name
  FROM dummy;
SELEKT broken;
.mode list
SELECT 2, 'b|c' FROM dummy;
.headers off
SELECT 3 FROM dummy; SELECT 4 FROM dummy;
.mode csv
.headers on
SELECT 'x,y' FROM dummy;
.nullvalue (nulo)
.mode table
SELECT NULL FROM dummy;
.tables
.bogus
.quit
SELECT 99 FROM dummy;
