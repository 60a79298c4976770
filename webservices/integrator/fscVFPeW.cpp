// Command writers of the fiscal integrator and of the VFP-e requests.
#include "webservices/integrator/fscVFPeW.h"

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilXMLHTML.h"

namespace vizu {

namespace {

// Builds name="value" with the value escaped for XML, e.g. Nome="VFP-e" for the component.
std::string Atributo(std::string_view nome, std::string_view valor) {
  return std::string(nome) + "=\"" + EscaparXml(valor) + "\"";
}

}  // namespace

// Leaves Integrador, Componente, Metodo and, with AdicionarParametros, Parametros open;
// FinalizarMetodo must follow with the same AdicionarParametros value so the groups close in
// order.
void TMetodo::GerarMetodo(std::int32_t Valor, std::string_view Componente, std::string_view Metodo) {
  FGerador.wGrupo("Integrador");
  FGerador.wGrupo("Identificador");
  // The session number is a required integer field named Valor inside Identificador.
  FGerador.wCampo(tcInt, "", "Valor", 1, 99, 1, Valor);
  FGerador.wGrupo("/Identificador");
  FGerador.wGrupo("Componente " + Atributo("Nome", Componente));
  FGerador.wGrupo("Metodo " + Atributo("Nome", Metodo));
  if (AdicionarParametros) FGerador.wGrupo("Parametros");
}

// Closes the groups in the reverse of GerarMetodo's order.
void TMetodo::FinalizarMetodo() {
  if (AdicionarParametros) FGerador.wGrupo("/Parametros");
  FGerador.wGrupo("/Metodo");
  FGerador.wGrupo("/Componente");
  FGerador.wGrupo("/Integrador");
}

// The constructor takes exactly one text parameter; the VFP-e writers pass the validator key
// through it.
void TConstrutor::GerarConstructor(std::string_view Nome, std::string_view Valor) {
  FGerador.wGrupo("Construtor");
  FGerador.wGrupo("Parametros");
  TParametro(FGerador).GerarParametro(Nome, std::string(Valor), tcStr);
  FGerador.wGrupo("/Parametros");
  FGerador.wGrupo("/Construtor");
}

// Nome is always written as text; Valor is written in the kind Tipo names, with Nome and
// ParseTextoXML passed on to the generator.
void TParametro::GerarParametro(std::string_view Nome, const TValorCampo& Valor, TfscTipoCampo Tipo,
                                bool ParseTextoXML) {
  FGerador.wGrupo("Parametro");
  FGerador.wCampo(tcStr, "", "Nome", 1, 99, 1, std::string(Nome));
  FGerador.wCampo(Tipo, "", "Valor", 1, 99, 1, Valor, Nome, ParseTextoXML);
  FGerador.wGrupo("/Parametro");
}

bool TRequisicaoVFPeW::GerarXml() {
  // Output and alerts are reset, so a writer object can run more than once and each run starts
  // from an empty text.
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.clear();
  // Commands go out without indentation.
  Gerador.Opcoes.IdentarXML = false;
  TMetodo metodo(Gerador);
  // The method's own Parametros group is not opened: the command nests Construtor and then a
  // separate Parametros group inside Metodo, giving Integrador > Componente Nome="VFP-e" > Metodo
  // > Construtor, Parametros.
  metodo.AdicionarParametros = false;
  metodo.GerarMetodo(Requisicao().Identificador, "VFP-e", NomeMetodo());
  TConstrutor(Gerador).GerarConstructor("chaveAcessoValidador", Requisicao().ChaveAcessoValidador);
  Gerador.wGrupo("Parametros");
  TParametro p(Gerador);
  GerarParametros(p);
  Gerador.wGrupo("/Parametros");
  metodo.FinalizarMetodo();
  // True only when no step raised an alert; the text is written either way.
  return Gerador.ListaDeAlertas.empty();
}

// Parameter names are sent as written here, which differ in case from some field names: SerialPOS
// goes as SerialPos and CNPJ as Cnpj.
void TEnviarPagamentoW::GerarParametros(TParametro& p) {
  p.GerarParametro("ChaveRequisicao", FMsg.ChaveRequisicao, tcStr);
  p.GerarParametro("Estabelecimento", FMsg.Estabelecimento, tcStr);
  p.GerarParametro("SerialPos", FMsg.SerialPOS, tcStr);
  p.GerarParametro("Cnpj", FMsg.CNPJ, tcStr);
  p.GerarParametro("IcmsBase", FMsg.IcmsBase, tcDe2);
  // For one fixed validator key the total goes as text with a comma as decimal separator; every
  // other key gets the two-place decimal kind.
  if (FMsg.ChaveAcessoValidador == kChaveValidadorValorComVirgula)
    p.GerarParametro("ValorTotalVenda", DecimalEmTexto(FMsg.ValorTotalVenda, "", ','), tcStr);
  else
    p.GerarParametro("ValorTotalVenda", FMsg.ValorTotalVenda, tcDe2);
  // The three flags, CodigoMoeda and OrigemPagamento come from fields that Clear leaves alone, so
  // they carry over between payments unless set again.
  p.GerarParametro("HabilitarMultiplosPagamentos", FMsg.HabilitarMultiplosPagamentos, tcBoolStr);
  p.GerarParametro("HabilitarControleAntiFraude", FMsg.HabilitarControleAntiFraude, tcBoolStr);
  p.GerarParametro("CodigoMoeda", FMsg.CodigoMoeda, tcStr);
  p.GerarParametro("EmitirCupomNFCE", FMsg.EmitirCupomNFCE, tcBoolStr);
  p.GerarParametro("OrigemPagamento", FMsg.OrigemPagamento, tcStr);
}

void TStatusPagamentoW::GerarParametros(TParametro& p) {
  p.GerarParametro("CodigoAutorizacao", FMsg.CodigoAutorizacao, tcStr);
  p.GerarParametro("Bin", FMsg.Bin, tcStr);
  p.GerarParametro("DonoCartao", FMsg.DonoCartao, tcStr);
  p.GerarParametro("DataExpiracao", FMsg.DataExpiracao, tcStr);
  p.GerarParametro("InstituicaoFinanceira", FMsg.InstituicaoFinanceira, tcStr);
  p.GerarParametro("Parcelas", FMsg.Parcelas, tcInt);
  p.GerarParametro("CodigoPagamento", FMsg.CodigoPagamento, tcStr);
  p.GerarParametro("ValorPagamento", FMsg.ValorPagamento, tcDe2);
  // The queue id goes under the lower-case name idFila in all three requests that carry it.
  p.GerarParametro("idFila", FMsg.IDFila, tcInt);
  p.GerarParametro("Tipo", FMsg.Tipo, tcStr);
  p.GerarParametro("UltimosQuatroDigitos", FMsg.UltimosQuatroDigitos, tcInt);
}

void TVerificarStatusValidadorW::GerarParametros(TParametro& p) {
  p.GerarParametro("idFila", FMsg.IDFila, tcInt);
  // Here the CNPJ goes as lower-case "cnpj", unlike "CNPJ" in the fiscal answer and "Cnpj" in a
  // payment.
  p.GerarParametro("cnpj", FMsg.CNPJ, tcStr);
}

void TRespostaFiscalW::GerarParametros(TParametro& p) {
  p.GerarParametro("idFila", FMsg.IDFila, tcInt);
  p.GerarParametro("ChaveAcesso", FMsg.ChaveAcesso, tcStr);
  p.GerarParametro("Nsu", FMsg.Nsu, tcStr);
  p.GerarParametro("NumerodeAprovacao", FMsg.NumerodeAprovacao, tcStr);
  p.GerarParametro("Bandeira", FMsg.Bandeira, tcStr);
  p.GerarParametro("Adquirente", FMsg.Adquirente, tcStr);
  p.GerarParametro("CNPJ", FMsg.CNPJ, tcStr);
  p.GerarParametro("ImpressaoFiscal", FMsg.ImpressaoFiscal, tcStr);
  p.GerarParametro("NumeroDocumento", FMsg.NumeroDocumento, tcStr);
}

}  // namespace vizu
