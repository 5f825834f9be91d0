-- BOB's indexes whose expression reaches his code through each kind of
-- object the index guard looks for, under the default collector: a
-- procedure in a subquery, a function of a package, a view in a subquery,
-- a cast to a domain (its CHECK is code).  Each may reach a routine once
-- he alters it, so the guard refuses each, naming it; a plain expression
-- index he may make.
-- base: udr
-- gc: default
-- run: none
-- exit: any
-- as SYSDBA:
GRANT CREATE VIEW TO USER BOB;
GRANT CREATE DOMAIN TO USER BOB;
-- as BOB:
CREATE TABLE M (X DOUBLE PRECISION);
CREATE DOMAIN BOB_D AS DOUBLE PRECISION CHECK (VALUE > 0);
SET TERM ^;
CREATE PROCEDURE BOB_P (X DOUBLE PRECISION) RETURNS (R DOUBLE PRECISION) AS
BEGIN
  R = X;
  SUSPEND;
END^
CREATE PACKAGE BOB_PKG AS
BEGIN
  FUNCTION F (X DOUBLE PRECISION) RETURNS DOUBLE PRECISION;
END^
CREATE PACKAGE BODY BOB_PKG AS
BEGIN
  FUNCTION F (X DOUBLE PRECISION) RETURNS DOUBLE PRECISION AS
  BEGIN
    RETURN X;
  END
END^
SET TERM ;^
CREATE VIEW BOB_V AS SELECT 1 AS ONE FROM RDB$DATABASE;
COMMIT;
CREATE INDEX M_P ON M COMPUTED BY ((SELECT R FROM BOB_P(X)));
COMMIT;
CREATE INDEX M_K ON M COMPUTED BY (BOB_PKG.F(X));
COMMIT;
CREATE INDEX M_V ON M COMPUTED BY ((SELECT ONE FROM BOB_V) + X);
COMMIT;
CREATE INDEX M_D ON M COMPUTED BY (CAST(X AS BOB_D));
COMMIT;
CREATE INDEX M_PLAIN ON M COMPUTED BY (X * X);
COMMIT;
SELECT 'made ' || TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'M';
-- expect: tavUDR index guard: index (PUBLIC\.)?M_P may call a routine \(procedure BOB_P\)
-- expect: tavUDR index guard: index (PUBLIC\.)?M_K may call a routine \(package routine BOB_PKG\.F\)
-- expect: tavUDR index guard: index (PUBLIC\.)?M_V may call a routine \(view BOB_V\)
-- expect: tavUDR index guard: index (PUBLIC\.)?M_D may call a routine \(domain BOB_D\)
-- expect: ^made M_PLAIN *$
-- absent: ^made M_[PKVD] *$
