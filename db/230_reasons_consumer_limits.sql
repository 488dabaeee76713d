-- Reasons (occurrences) for cancellations and orders, the reasons allowed per
-- product, and the per-consumer overrides of a balance family's daily limit.
-- Portable SQL for SQLite and PostgreSQL; applied once, in file-number order.

-- Reason groups.
CREATE TABLE IF NOT EXISTS GRUPOCOR (
    CDGRPOCOR VARCHAR(2) NOT NULL,
    PRIMARY KEY (CDGRPOCOR)
);

-- Reasons of a group.
CREATE TABLE IF NOT EXISTS OCORRENCIA (
    CDGRPOCOR VARCHAR(2) NOT NULL,
    CDOCORR VARCHAR(2) NOT NULL,
    DSOCORR VARCHAR(40),
    CDTIPRISCO VARCHAR(2),
    PRIMARY KEY (CDGRPOCOR, CDOCORR)
);

-- Reasons allowed for a product.
CREATE TABLE IF NOT EXISTS PRODOCORRE (
    CDGRPOCOR VARCHAR(2) NOT NULL,
    CDOCORR VARCHAR(2) NOT NULL,
    CDPRODUTO VARCHAR(10) NOT NULL,
    PRIMARY KEY (CDGRPOCOR, CDOCORR, CDPRODUTO)
);

-- A consumer's own daily limit and negative-balance permission in a family
-- of a branch; a row here replaces the branch's family settings.
CREATE TABLE IF NOT EXISTS RALIMENT (
    CDFILIAL VARCHAR(4) NOT NULL,
    CDCLIENTE VARCHAR(21) NOT NULL,
    CDCONSUMIDOR VARCHAR(21) NOT NULL,
    CDFAMILISALD VARCHAR(3) NOT NULL,
    VRCONSDIARAL NUMERIC(15,2),
    IDSALDNEGRAL VARCHAR(1),
    PRIMARY KEY (CDFILIAL, CDCLIENTE, CDCONSUMIDOR, CDFAMILISALD)
);
