/*
 * Stands in for the Argentine printer family on its hidden form. Every operation does only one
 * thing: it calls NaoPronto, which writes an error line naming the operation to the fiscal log.
 * The bool operations then answer false through the comma operator. RelProd_Bematech_Argentina
 * returns nothing. No argument is read, so every output reference comes back exactly as the caller
 * passed it. No state is kept apart from the frmArgentina pointer.
 */
#include "fiscal/drivers/argentina/Gpe01700.h"

#include "fiscal/Gpe00000.h"

namespace {

// Logs the calling operation's name with the no-driver error text and answers 0. Each caller
// discards that 0 through the comma operator and returns its own false.
int NaoPronto(const char *operacao)
{
    ImpFisDebug(QStringLiteral("ERRO!!! %1: impressora fiscal sem driver").arg(QLatin1String(operacao)));
    return 0;
}

} // namespace

// Starts null. Nothing in this file assigns it, so code that reaches the form through this pointer
// must find it set elsewhere.
TfrmArgentina *frmArgentina = nullptr;

// Only names the Qt object; the form keeps no state of its own.
TfrmArgentina::TfrmArgentina(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("frmArgentina"));
}

bool TfrmArgentina::AbreCupom_Bematech_Argentina(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &)
{
    // The comma expression logs first and then yields false. Every bool operation below repeats
    // this pattern.
    return NaoPronto("TfrmArgentina::AbreCupom_Bematech_Argentina"), false;
}

bool TfrmArgentina::DataImp_Bematech_Argentina(QString &, const QString &)
{
    return NaoPronto("TfrmArgentina::DataImp_Bematech_Argentina"), false;
}

bool TfrmArgentina::Estado_Imp_Argentina()
{
    return NaoPronto("TfrmArgentina::Estado_Imp_Argentina"), false;
}

bool TfrmArgentina::FechaCupom_Bematech_Argentina(const QString &, TClientDataSet *, TClientDataSet *, const QString &, double)
{
    return NaoPronto("TfrmArgentina::FechaCupom_Bematech_Argentina"), false;
}

bool TfrmArgentina::IniciaImp_Bematech_Argentina(const QString &)
{
    return NaoPronto("TfrmArgentina::IniciaImp_Bematech_Argentina"), false;
}

bool TfrmArgentina::Leitura_x_Argentina(const QString &)
{
    return NaoPronto("TfrmArgentina::Leitura_x_Argentina"), false;
}

// Like the others, this reads none of its arguments. The data-set pointer references and the bool
// output are returned to the caller unchanged.
bool TfrmArgentina::GeraReciboSagria_Bematech_argentina(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool)
{
    return NaoPronto("TfrmArgentina::GeraReciboSagria_Bematech_argentina"), false;
}

bool TfrmArgentina::StartImpFis_Argentina(const QString &, const QString &)
{
    return NaoPronto("TfrmArgentina::StartImpFis_Argentina"), false;
}

bool TfrmArgentina::Suprimento_Bematech_Argentina(double, bool, const QString &)
{
    return NaoPronto("TfrmArgentina::Suprimento_Bematech_Argentina"), false;
}

bool TfrmArgentina::VendaItem_Bematech_Argentina(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("TfrmArgentina::VendaItem_Bematech_Argentina"), false;
}

void TfrmArgentina::RelProd_Bematech_Argentina(TClientDataSet *, const QString &, const QString &, const QString &, bool &)
{
    NaoPronto("TfrmArgentina::RelProd_Bematech_Argentina");
}

bool TfrmArgentina::Reducao_Z_Bematech_Argentina(const QString &)
{
    return NaoPronto("TfrmArgentina::Reducao_Z_Bematech_Argentina"), false;
}

bool TfrmArgentina::Cancela_Item_Argentina(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &)
{
    return NaoPronto("TfrmArgentina::Cancela_Item_Argentina"), false;
}

bool TfrmArgentina::Abre_Gaveta_Argentina()
{
    return NaoPronto("TfrmArgentina::Abre_Gaveta_Argentina"), false;
}
