/*
 * Provides the IBM entry points as failures that log their own name. Each function calls the local
 * helper, which writes one error line through ImpFisDebug, and then returns false, a null QString,
 * or nothing. Parameters are unnamed and never touched, so null pointers and any values are
 * accepted.
 */
#include "fiscal/drivers/ibm/Gpe01000.h"

#include "fiscal/Gpe00000.h"

namespace {

// The anonymous namespace keeps this copy private to this file, and its 0 is discarded by each
// comma expression.
int NaoPronto(const char *operacao)
{
    ImpFisDebug(QStringLiteral("ERRO!!! %1: impressora fiscal sem driver").arg(QLatin1String(operacao)));
    return 0;
}

} // namespace

// Returns a null QString, whose isNull() is true, so a caller must test for it before using the
// text.
QString ImpressaoVenda(TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, double, double)
{
    return NaoPronto("ImpressaoVenda"), QString();
}

bool Leitura_X_IBM()
{
    return NaoPronto("Leitura_X_IBM"), false;
}

bool Reducao_Z_IBM()
{
    return NaoPronto("Reducao_Z_IBM"), false;
}

bool Reducao_Z_IBM_data(const QString &)
{
    return NaoPronto("Reducao_Z_IBM_data"), false;
}

bool IniciaImp_IBM()
{
    return NaoPronto("IniciaImp_IBM"), false;
}

QString NrCupon_IBM()
{
    return NaoPronto("NrCupon_IBM"), QString();
}

void CarregaRec_IBM(TClientDataSet *)
{
    NaoPronto("CarregaRec_IBM");
}

bool Conferencia_IBM(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double)
{
    return NaoPronto("Conferencia_IBM"), false;
}

bool Suprimento_IBM(double)
{
    return NaoPronto("Suprimento_IBM"), false;
}

bool Sangria_IBM(double)
{
    return NaoPronto("Sangria_IBM"), false;
}

// The TClientDataSet *& and bool & arguments stay as passed, so the caller keeps its own pointers
// and flag.
bool GeraReciboSangria_IBM(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, bool, bool, bool)
{
    return NaoPronto("GeraReciboSangria_IBM"), false;
}

void RelProd_IBM(TClientDataSet *, const QString &, const QString &)
{
    NaoPronto("RelProd_IBM");
}

bool ExportRedZ_IBM(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&)
{
    return NaoPronto("ExportRedZ_IBM"), false;
}

bool Compr_Cred_IBM(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &)
{
    return NaoPronto("Compr_Cred_IBM"), false;
}

bool Abre_Gaveta_IBM()
{
    return NaoPronto("Abre_Gaveta_IBM"), false;
}

bool StartImpFis_IBM()
{
    return NaoPronto("StartImpFis_IBM"), false;
}
