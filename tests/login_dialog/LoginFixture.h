// A till of the demo store for the login: its own program folder with the
// till identity ("Vendral.cds"), the demo store on the engine of the test,
// the session globals of a fresh start and the login's outside services
// standing in for units not under test. Messages are answered through the
// screen harness by each test.
#pragma once

#include "platform/ClientDataSet.h"
#include "support/TestFixture.h"
#include "tests/db/DbFixture.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

class TfrmLogin;

class LoginFixture : public DbFixture
{
protected:
    bool WithDemoStore() const override { return true; }
    void SetUp() override;
    void TearDown() override;

    // The dialog as Login creates it, shown without a modal loop; the start
    // checks run while it is shown.
    TfrmLogin &Abre(bool verificacoes = true);
    // Types on the dialog's keyboard ("\r" is Enter).
    void Digita(const QString &teclas);

    QString Dado(const QString &sql, const TParams &p = {}) { return Scalar(sql, p).toString(); }

    std::unique_ptr<TTillSandbox> m_till;
    std::unique_ptr<TfrmLogin> m_frm;
    QStringList m_log;  // what the stand-ins were asked
};
