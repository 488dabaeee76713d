// DataRegis fiscal printer (model 23).
//
// The operations the fiscal facade routes to this family. Until the family is
// built every one answers as a driver whose printer is not ready: false, an
// empty text or date, outputs untouched, and an error line in the fiscal log.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// A forward declaration is enough because this header names TClientDataSet only through pointers
// and pointer references. Code that calls members of a dataset needs the full definition from
// elsewhere.
class TClientDataSet;

// These are free functions with external linkage, so each declaration must match its definition in
// Gpe01600.cpp exactly. A mismatched parameter list would declare a separate overload with no body
// and fail at link time.
bool StartImpFis_DataRegis(const QString &);
bool AbrePorta_DataRegis(const QString &);
bool IniciaImp_DataRegis(bool);
void CarregaTot_DataRegis();
void CarregaAliq_DataRegis();
bool FechaPorta_DataRegis();
void StopImpFiscal_DataRegis();
void CarregaRec_DataRegis(TClientDataSet *);
// The leading int & cannot bind a temporary, so callers must pass a named int variable, not a
// literal.
bool VendaItem_DataRegis(int &, const QString &, const QString &, const QString &, const QString &, double, double, double, const QString &, const QString &, bool);
bool Conferencia_DataRegis(QString &, const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double);
bool Abertura_Mesa_DataRegis(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double, double);
bool Leitura_X_DataRegis(const QString &);
bool Reducao_Z_DataRegis(const QString &);
// The QString & parameter accepts only a named, modifiable string. The bool result, not the
// string, is what reports success.
bool DadosUltimaReducao_DataRegis(QString &);
bool FechRelatGerenc_DataRegis(bool, bool);
bool Retorno_Aliquotas_DataRegis();
bool Memoria_Fiscal_DataRegis(const QString &, const QString &, const QString &, const QString &);
bool RelGerencial_DataRegis();
bool Cancela_ItGenerico_DataRegis(const QString &, bool);
bool Cancela_Cupom_DataRegis(bool, bool, QString &, bool);
bool Cupom_NFiscNVinc_DataRegis(const QString &, const QString &, const QString &);
// This function returns text rather than bool, so its failure value is a null QString instead of
// false.
QString Estado_Gaveta_DataRegis();
bool Abre_Gaveta_DataRegis(bool);
bool Config_FormaPg_DataRegis(const QString &, bool, bool);
bool AbreCupom_DataRegis(int &, const QString &, const QString &, const QString &, const QString &, const QString &, bool);
bool Suprimento_DataRegis(double);
bool Estado_Imp_DataRegis(bool, bool);
bool Numero_Cupom_DataRegis();
// Among the many text parameters, only the first is a non-const QString &. The ones after it are
// const references and accept temporaries, whereas FechaCupom_Elgin declares them all as QString
// &.
bool FechaCupom_DataRegis(int &, bool, bool, bool, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, double, double, double, QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, double, double, const QString &, const QString &, const QString &, const QString &);
bool Sangria_DataRegis(double);
// The four TClientDataSet *& parameters let an implementation replace the caller's pointers. The
// plain pointers before them can only reach datasets that already exist.
bool GeraReciboSangria_DataRegis(QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool, bool);
bool Abre_Comp_NFiscalVinc_DataRegis(const QString &, const QString &, const QString &);
QDateTime DataMov_DataRegis();
bool ExportRedZ_DataRegis(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&);
bool Cancela_UltimoItem_DataRegis();
// The function is void, so the trailing bool & is the only channel this signature has for
// reporting an outcome.
void RelProd_DataRegis(QString &, TClientDataSet *, const QString &, const QString &, const QString &, bool &);
bool ImprimeTef_DataRegis(QStringList *, QStringList *, QStringList *, QStringList *, const QString &, const QString &, const QString &, double, double, int);
bool EstHorVerao_DataRegis();
bool MudaHorario_DataRegis();
bool Comp_DebitoCons_DataRegis(const QVariant &, double, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &);
bool Compr_Cred_DataRegis(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &);
bool Cabecalho_DataRegis(const QString &, const QString &, const QString &, const QString &);
bool ImpSaldo_DataRegis(TClientDataSet *, const QString &, const QString &);
bool SaldoNeg_DataRegis(TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &);
bool ImprimeProdBloq_DataRegis(TClientDataSet *);
bool Extrato_DataRegis(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, TClientDataSet *);
bool Saldo_CredPessoal_DataRegis(const QString &, TClientDataSet *);
bool Cancela_Cred_DataRegis(QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &);
bool VerificaTotalizador_DataRegis();
bool Data_Imp_DataRegis(QString &);
bool BuscaTotGer_DataRegis(QString &);
