// The event service on the call template. The whole batch goes to one
// authority with one detail schema; answers are matched to events by key,
// kind and sequence; the event documents are joined from the signed request
// and the reply with the parser, signatures intact.
#include "webservices/services/VIZuNFeEventos.h"

#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "webservices/integrator/VIZuIntegrador.h"
#include "webservices/messages/VIZuNFeXmlElementos.h"
#include "webservices/services/VIZuNFeConsulta.h"
#include "document/fscNFe.h"

namespace vizu {

namespace {

struct TRegraEvento {
  TfscTpEvento tipo;
  TSchemaNFe schema;
  bool nacional;  // received by the national environment ("AN")
};

constexpr TRegraEvento kRegras[] = {
    {teCCe, schEnvCCe, false},
    {teCancelamento, schcancNFe, false},
    {teManifDestConfirmacao, schManifDestConfirmacao, true},
    {teManifDestCiencia, schManifDestCiencia, true},
    {teManifDestDesconhecimento, schManifDestDesconhecimento, true},
    {teManifDestOperNaoRealizada, schManifDestOperNaoRealizada, true},
    {teEPECNFe, schEnvEPEC, true},
    {tePedProrrog1, schPedProrrog1, false},
    {tePedProrrog2, schPedProrrog2, false},
    {teCanPedProrrog1, schCanPedProrrog1, false},
    {teCanPedProrrog2, schCanPedProrrog2, false},
    {teCancSubst, schCancSubst, false},
    {teComprEntregaNFe, schCompEntrega, true},
    {teCancComprEntregaNFe, schCancCompEntrega, true},
    {teAtorInteressadoNFe, schAtorInteressadoNFe, true},
};

TRegraEvento RegraDe(TfscTpEvento tipo) {
  for (const TRegraEvento& r : kRegras)
    if (r.tipo == tipo) return r;
  return {tipo, schErro, true};
}

// Where an event goes: the layout and the state part of the address table.
struct TAutorizador {
  TLayOut layout;
  std::string uf;
  bool operator==(const TAutorizador&) const = default;
};

// Every field of the detail; the writer writes those of the event's kind.
void CopiarDetalhe(const TDetEvento& de, TDetEvento& para, TfscTpEvento tipo) {
  para.xCorrecao = de.xCorrecao;
  // A correction letter without a condition of use gets the fixed one.
  if (tipo == teCCe || tipo == teAtorInteressadoNFe) para.SetxCondUso(de.xCondUso());
  para.nProt = de.nProt;
  para.xJust = de.xJust;
  para.cOrgaoAutor = de.cOrgaoAutor;
  para.tpAutor = de.tpAutor;
  para.verAplic = de.verAplic;
  para.dhEmi = de.dhEmi;
  para.tpNF = de.tpNF;
  para.IE = de.IE;
  para.dest.UF = de.dest.UF;
  para.dest.CNPJCPF = de.dest.CNPJCPF;
  para.dest.idEstrangeiro = de.dest.idEstrangeiro;
  para.dest.IE = de.dest.IE;
  para.vNF = de.vNF;
  para.vICMS = de.vICMS;
  para.vST = de.vST;
  for (int k = 0; k < de.itemPedido.Count(); ++k) {
    TitemPedidoCollectionItem& it = *para.itemPedido.New();
    it.numItem = de.itemPedido.Items(k)->numItem;
    it.qtdeItem = de.itemPedido.Items(k)->qtdeItem;
  }
  para.idPedidoCancelado = de.idPedidoCancelado;
  para.chNFeRef = de.chNFeRef;
  para.dhEntrega = de.dhEntrega;
  para.nDoc = de.nDoc;
  para.xNome = de.xNome;
  para.latGPS = de.latGPS;
  para.longGPS = de.longGPS;
  para.hashComprovante = de.hashComprovante;
  para.dhHashComprovante = de.dhHashComprovante;
  para.nProtEvento = de.nProtEvento;
  for (int k = 0; k < de.autXML.Count(); ++k) para.autXML.New()->Assign(*de.autXML.Items(k));
  para.tpAutorizacao = de.tpAutorizacao;
}

bool Registrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// The first registered answer of an event document; null when it has none.
const TRetInfEvento* RegistroDoDocumento(const TRetEventoNFe& doc) {
  for (int k = 0; k < doc.retEvento.Count(); ++k)
    if (Registrado(doc.retEvento.Items(k)->RetInfEvento.cStat)) return &doc.retEvento.Items(k)->RetInfEvento;
  return nullptr;
}

// Whether a registered event is the one we asked for: a cancellation is
// the note's, whatever its justification; any other kind (a correction
// letter of that sequence) must say the same.
bool MesmoPedido(const TInfEvento& registrado, const TInfEvento& pedido) {
  if (pedido.tpEvento == teCancelamento || pedido.tpEvento == teCancSubst) return true;
  return Aparar(registrado.detEvento.xCorrecao) == Aparar(pedido.detEvento.xCorrecao) &&
         Aparar(registrado.detEvento.xJust) == Aparar(pedido.detEvento.xJust);
}

// "0.00" of an amount, half away from zero.
std::string DuasCasas(Currency valor) {
  std::int64_t b = valor.Bruto();
  const bool negativo = b < 0;
  if (negativo) b = -b;
  const std::int64_t centavos = (b + 50) / 100;
  return std::string(negativo && centavos != 0 ? "-" : "") + std::to_string(centavos / 100) + "." +
         InteiroComZeros(static_cast<int>(centavos % 100), 2);
}

}  // namespace

TNFeEnvEvento::TNFeEnvEvento(TVIZuNFe* AOwner, TEventoNFe& AEvento) : TNFeWebService(AOwner), FEvento(AEvento) {
  TNFeEnvEvento::Clear();
}

void TNFeEnvEvento::Clear() {
  TNFeWebService::Clear();
  FPStatus = stNFeEvento;
  FPLayout = LayNFeEvento;
  FArqEnv = "ped-eve";
  FArqResp = "eve";
  FcStat = 0;
  FxMotivo.clear();
  FCNPJ.clear();
  FTpAmb = ConfiguracoesNFe().WebServices().Ambiente;
  FEventosAssinados.clear();
  FRespostaDoEvento.clear();
  FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

bool TNFeEnvEvento::Executar() {
  auto semResposta = [&](const std::string& motivo) {
    GerarSituacaoIndeterminada(*NFeOwner(),
                               std::string(RespostaIlegivel() ? "Resposta ilegível ao envio do lote de eventos "
                                                              : "Falha de comunicação no envio do lote de eventos ") +
                                   std::to_string(idLote) +
                                   ": a autoridade pode tê-los registrado. Consulte a situação da NF-e pela chave de "
                                   "acesso antes de reenviar.",
                               motivo);
  };
  bool resultado = false;
  try {
    resultado = TNFeWebService::Executar();
  } catch (const EVIZuDFeException& e) {
    if (FalhaDeComunicacao()) semResposta(e.what());
    throw;
  }
  if (!resultado) {
    if (FalhaDeComunicacao()) semResposta(FMsg);
    return false;
  }
  for (int i = 0; i < FEvento.Evento.Count(); ++i)
    if (FEvento.Evento.Items(i)->RetInfEvento.cStat == 573) AcertarDuplicidade(i);
  return true;
}

std::string TNFeEnvEvento::NomeDoDocumento(const TInfEvento& e, TDateTime data) const {
  TArquivosConfNFe& arquivos = ConfiguracoesNFe().Arquivos();
  std::string autor = SomenteDigitos(e.CNPJ);
  if (autor.empty()) autor = DocumentoEmitenteDaChave(e.chNFe);
  // Dated by the event (its dhEvento, the issuer's state's clock time).
  return CaminhoComBarra(arquivos.GetPathEvento(e.tpEvento, autor, e.detEvento.IE, data != 0 ? data : e.dhEvento)) +
         SomenteDigitos(e.id) +
         "-procEventoNFe.xml";
}

void TNFeEnvEvento::AcertarDuplicidade(int i) {
  TInfEventoCollectionItem& item = *FEvento.Evento.Items(i);
  const TInfEvento& e = item.InfEvento;
  // What was asked, as it was signed and sent.
  TRetEventoNFe pedido;
  if (static_cast<std::size_t>(i) < FEventosAssinados.size()) pedido.Leitor.Arquivo = FEventosAssinados[static_cast<std::size_t>(i)];
  pedido.LerXml();

  TNFeConsulta& consulta = NFeOwner()->WebServices().Consulta();
  const bool extrair = consulta.ExtrairEventos;
  consulta.ExtrairEventos = false;
  bool consultada = false;
  try {
    consulta.SetNFeChave(e.chNFe);
    consultada = consulta.Executar();
  } catch (const EVIZuDFeException& ex) {
    consulta.ExtrairEventos = extrair;
    // A query this configuration cannot make (no address for it) was never
    // tried: the authority's 573 stands as the answer. One that was tried
    // and failed (the connection refused, the reply lost or unreadable)
    // leaves the proof of the registration away from here: the event's fate
    // is unknown to this side, never a success.
    if (!consulta.FalhaDeComunicacao() && !consulta.FalhaNoTransporte()) return;
    GerarSituacaoIndeterminada(*NFeOwner(),
                               "Evento " + SomenteDigitos(e.id) +
                                   " já registrado segundo a autoridade (573), mas a consulta da NF-e falhou: o "
                                   "comprovante não foi obtido. Consulte a situação da NF-e pela chave de acesso.",
                               ex.what());
  }
  consulta.ExtrairEventos = extrair;
  if (!consultada) return;

  for (const std::string& documento : consulta.DocumentosDeEventos()) {
    TRetEventoNFe registrado;
    registrado.Leitor.Arquivo = documento;
    if (!registrado.LerXml() || SomenteDigitos(registrado.InfEvento.id) != SomenteDigitos(e.id)) continue;
    const TRetInfEvento* r = RegistroDoDocumento(registrado);
    if (r == nullptr || !MesmoPedido(registrado.InfEvento, pedido.InfEvento)) continue;

    // Saved as a registration of now would be; a proof saved before stays.
    std::string xml = documento;
    std::string nome;
    if (ConfiguracoesNFe().Arquivos().Salvar) {
      // Filed by the registered event's own date, where its proof went when
      // its first answer came.
      nome = NomeDoDocumento(e, registrado.InfEvento.dhEvento);
      bool salvo = false;
      const std::string antes = ConteudoSalvo(nome);
      TRetEventoNFe anterior;
      anterior.Leitor.Arquivo = antes;
      if (!antes.empty() && anterior.LerXml() && RegistroDoDocumento(anterior) != nullptr) {
        xml = antes;
        salvo = true;
      }
      if (!salvo && !NFeOwner()->Gravar(nome, xml, "", true)) throw EVIZuDFeFalhaTratada("Erro ao salvar.\r\n" + nome);
    }
    auto adotar = [&](TRetInfEvento& para) {
      para.tpAmb = r->tpAmb;
      para.verAplic = r->verAplic;
      para.nProt = r->nProt;
      para.dhRegEvento = r->dhRegEvento;
      para.cStat = r->cStat;
      para.xMotivo = r->xMotivo;
      para.XML = xml;
      para.NomeArquivo = nome;
    };
    adotar(item.RetInfEvento);
    const int j = static_cast<std::size_t>(i) < FRespostaDoEvento.size() ? FRespostaDoEvento[static_cast<std::size_t>(i)] : -1;
    if (j >= 0 && j < FEventoRetorno->retEvento.Count()) adotar(FEventoRetorno->retEvento.Items(j)->RetInfEvento);
    return;
  }
}

void TNFeEnvEvento::DefinirURL() {
  if (FEvento.Evento.Count() == 0) throw EVIZuNFeException("Nenhum Evento adicionado ao Lote");
  const TConfiguracoesNFe& conf = ConfiguracoesNFe();

  auto autorizador = [&](const TInfEvento& e) {
    // The service of the note's own emission form, as its key says.
    const std::string uf = UFDoAutorizador(CodigoUFDaChave(e.chNFe), FormaEmissaoDaChave(e.chNFe));
    if (e.tpEvento == teEPECNFe && conf.WebServices().UFCodigo() == 35 && conf.Geral().ModeloDF() == moNFCe)
      return TAutorizador{LayNFCeEPEC, uf};
    if (RegraDe(e.tpEvento).nacional) return TAutorizador{LayNFeEventoAN, "AN"};
    return TAutorizador{LayNFeEvento, uf};
  };

  // One request, one authority and one detail schema: a batch that mixes
  // them would be sent where part of it does not belong, or checked against
  // another kind's schema.
  const TInfEvento& primeiro = FEvento.Evento.Items(0)->InfEvento;
  const TAutorizador destino = autorizador(primeiro);
  FSchemaEvento = RegraDe(primeiro.tpEvento).schema;
  for (int i = 1; i < FEvento.Evento.Count(); ++i) {
    const TInfEvento& e = FEvento.Evento.Items(i)->InfEvento;
    const TAutorizador outro = autorizador(e);
    if (!(outro == destino))
      throw EVIZuNFeException("Lote de eventos não enviado: os eventos vão a autorizadores diferentes (" +
                              destino.uf + " e " + outro.uf + ")");
    if (RegraDe(e.tpEvento).schema != FSchemaEvento)
      throw EVIZuNFeException("Lote de eventos não enviado: tipos de evento de schemas diferentes (" +
                              primeiro.TipoEvento() + " e " + e.TipoEvento() + ")");
  }

  FPLayout = destino.layout;
  FCNPJ = primeiro.CNPJ;
  FTpAmb = primeiro.tpAmb;
  FIE = primeiro.detEvento.IE;
  double versao = VersaoDFParaNumero(conf.Geral().VersaoDF);
  FURL.clear();
  NFeOwner()->LerServicoDeParams(ModeloDFParaNome(ModeloPorChave(primeiro.chNFe)), destino.uf, FTpAmb,
                                 LayOutParaServico(FPLayout), versao, FURL, FServico, FSoapAction);
  FVersaoServico = VersaoComDuasCasas(versao);
}

void TNFeEnvEvento::DefinirServicoEAction() {
  if (ConfiguracoesNFe().Geral().VersaoDF < ve400) {
    FServico = PrefixoWsdl() + "RecepcaoEvento";
    FSoapAction = FServico;
    return;
  }
  if (FServico.empty()) FServico = PrefixoWsdl() + "NFeRecepcaoEvento4";
  if (FSoapAction.empty()) FSoapAction = FServico + "/nfeRecepcaoEvento";
}

void TNFeEnvEvento::DefinirDadosMsg() {
  TEventoNFe pedido;
  pedido.idLote = idLote;
  for (int i = 0; i < FEvento.Evento.Count(); ++i) {
    const TInfEvento& de = FEvento.Evento.Items(i)->InfEvento;
    TInfEvento& para = pedido.Evento.New()->InfEvento;
    para.tpAmb = FTpAmb;
    para.CNPJ = de.CNPJ;
    para.SetcOrgao(de.cOrgao());
    para.chNFe = de.chNFe;
    para.dhEvento = de.dhEvento;
    para.tpEvento = de.tpEvento;
    para.nSeqEvento = de.nSeqEvento;
    para.versaoEvento = de.versaoEvento;
    CopiarDetalhe(de.detEvento, para.detEvento, de.tpEvento);
  }
  pedido.Versao = FVersaoServico;
  AplicarOpcoesGerador(pedido.Gerador);
  // The interested party's fixed condition of use carries an accent.
  if (FSchemaEvento == schAtorInteressadoNFe) pedido.Gerador.Opcoes.RetirarAcentos = false;
  if (FSchemaEvento == schErro)
    throw EVIZuNFeException("Falha na validação da Mensagem do Evento: Schema do Evento não foi definido");
  // The authority refuses what breaks the layout's rules: it is not sent.
  if (!pedido.GerarXML())
    throw EVIZuNFeException("Falha na validação dos dados do Evento: " + TextoDosAlertas(pedido.Gerador));
  const std::string& escrito = pedido.Gerador.ArquivoFormatoXML;

  // Each event signed on its own; the batch's opening and idLote before
  // them, as written.
  const std::vector<std::string> eventos = ElementosXml(escrito, "evento");
  if (eventos.size() != static_cast<std::size_t>(FEvento.Evento.Count()))
    throw EVIZuNFeException("Falha na validação da Mensagem do Evento: eventos ilegíveis no pedido");
  std::string assinados;
  FEventosAssinados.clear();
  for (const std::string& evento : eventos) {
    AssinarDadosMsg(evento, "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
    FEventosAssinados.push_back(RetirarDeclaracaoXml(FDadosMsg));
    assinados += FEventosAssinados.back();
  }
  const std::string cabecalho = escrito.substr(0, escrito.find("<evento "));
  FDadosMsg = cabecalho + assinados + "</envEvento>";

  const double versao = NFeOwner()->TextoParaVersaoSchema(FVersaoServico);
  std::string msg;
  if (!NFeOwner()->SSL().Validar(FDadosMsg, NFeOwner()->GerarNomeArqSchema(FPLayout, versao), msg))
    throw EVIZuNFeException("Falha na validação da Mensagem do Evento: " + msg);

  const std::string arqDetalhe = NFeOwner()->GerarNomeArqSchemaEvento(FSchemaEvento, versao);
  for (const std::string& evento : eventos) {
    const std::string detalhe = "<detEvento versao=\"" + FVersaoServico + "\" xmlns=\"" +
                                NFeOwner()->GetNameSpaceURI() + "\">" + ConteudoElementoXml(evento, "detEvento") +
                                "</detEvento>";
    if (!NFeOwner()->SSL().Validar(detalhe, arqDetalhe, msg))
      throw EVIZuNFeException("Falha na validação dos dados do Evento: " + msg);
  }

  for (int i = 0; i < FEvento.Evento.Count(); ++i)
    FEvento.Evento.Items(i)->InfEvento.id = pedido.Evento.Items(i)->InfEvento.id;
}

void TNFeEnvEvento::PrepararIntegrador() {
  TNFeWebService::PrepararIntegrador();
  TVIZuIntegrador& integ = *NFeOwner()->Integrador();
  if (FEvento.Evento.Count() > 0 && FEvento.Evento.Items(0)->InfEvento.tpEvento == teCancelamento &&
      NFeOwner()->NotasFiscais().Count() > 0) {
    const TNFe& nota = NFeOwner()->NotasFiscais().Items(0)->NFe();
    const std::string versaoAtributo = nota.infNFe.VersaoStr();
    const std::size_t a = versaoAtributo.find('"');
    const std::string versao =
        a == std::string::npos ? std::string() : versaoAtributo.substr(a + 1, versaoAtributo.find('"', a + 1) - a - 1);
    DefinirVersaoDadosIntegrador(versao);
    integ.Parametros.push_back("NumeroNFCe=" + SomenteDigitos(nota.infNFe.ID));
    integ.Parametros.push_back("DataHoraNFCeGerado=" + DataHoraFormatada(nota.Ide.dEmi, "yyyymmddhhnnss"));
    integ.Parametros.push_back("ValorNFCe=" + DuasCasas(nota.Total.ICMSTot.vNF));
  }
  integ.SetNomeMetodo("RecepcaoEvento", ConfiguracoesNFe().WebServices().Ambiente == taHomologacao);
}

bool TNFeEnvEvento::TratarResposta() {
  FEvento.idLote = idLote;
  ExtrairMensagem({"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
  ExigirResposta();

  // The reader decodes the entities of each value itself.
  TRetEventoNFe& ret = *FEventoRetorno;
  ret.Leitor.Arquivo = FRetWS;
  // A result element without a readable answer says nothing of the events.
  if (!ret.LerXml() || ret.cStat == 0) RecusarRespostaIlegivel();
  FcStat = ret.cStat;
  FxMotivo = ret.xMotivo;
  FMsg = FxMotivo;
  FTpAmb = ret.tpAmb;
  if (FcStat != 128) return false;

  // Each answer element whole, from the envelope (where its namespaces are
  // declared), in the order the reader numbered them.
  std::vector<std::string> respostas = ElementosXml(FRetornoWS, "retEvento");
  if (respostas.empty()) respostas = ElementosXml(FRetWS, "retEvento");
  const std::string v = NFeOwner()->LerVersaoDeParams(LayNFeEvento);
  const std::string ns = NFeOwner()->GetNameSpaceURI();

  std::vector<bool> usada(static_cast<std::size_t>(ret.retEvento.Count()), false);
  FRespostaDoEvento.assign(static_cast<std::size_t>(FEvento.Evento.Count()), -1);
  for (int i = 0; i < FEvento.Evento.Count(); ++i) {
    TInfEventoCollectionItem& item = *FEvento.Evento.Items(i);
    const TInfEvento& e = item.InfEvento;
    // An answer belongs to the event of its key, kind and sequence (a
    // rejection may leave out kind and sequence); each answer to one event.
    int j = -1;
    for (int k = 0; k < ret.retEvento.Count() && j < 0; ++k) {
      const TRetInfEvento& r = ret.retEvento.Items(k)->RetInfEvento;
      if (usada[static_cast<std::size_t>(k)] || r.chNFe != e.chNFe) continue;
      if (r.tpEvento != teNaoMapeado && r.tpEvento != e.tpEvento) continue;
      if (r.nSeqEvento != 0 && r.nSeqEvento != e.nSeqEvento) continue;
      j = k;
    }
    if (j < 0) continue;
    usada[static_cast<std::size_t>(j)] = true;
    FRespostaDoEvento[static_cast<std::size_t>(i)] = j;
    TRetInfEvento& r = ret.retEvento.Items(j)->RetInfEvento;
    TRetInfEvento& destino = item.RetInfEvento;
    destino.tpAmb = r.tpAmb;
    destino.nProt = r.nProt;
    destino.dhRegEvento = r.dhRegEvento;
    destino.cStat = r.cStat;
    destino.xMotivo = r.xMotivo;

    if (!Registrado(r.cStat) || static_cast<std::size_t>(i) >= FEventosAssinados.size()) {
      r.XML.clear();
      destino.XML.clear();
      continue;
    }
    const std::string resposta = static_cast<std::size_t>(j) < respostas.size()
                                     ? respostas[static_cast<std::size_t>(j)]
                                     : "<retEvento versao=\"" + v + "\">" + RetirarDeclaracaoXml(r.XML) + "</retEvento>";
    const std::string documento = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"" + v +
                                  "\" xmlns=\"" + ns + "\">" + FEventosAssinados[static_cast<std::size_t>(i)] +
                                  resposta + "</procEventoNFe>";

    if (ConfiguracoesNFe().Arquivos().Salvar) {
      const std::string nome = NomeDoDocumento(e);
      if (!NFeOwner()->Gravar(nome, documento, "", true)) throw EVIZuDFeFalhaTratada("Erro ao salvar.\r\n" + nome);
      r.NomeArquivo = nome;
      destino.NomeArquivo = nome;
    }
    r.XML = documento;
    destino.XML = documento;
  }
  return true;
}

std::string TNFeEnvEvento::TextoDeLog() {
  const TRetEventoNFe& ret = *FEventoRetorno;
  std::string r = "Versão Layout: " + ret.versao + " \r\n" +
                  "Ambiente: " + TipoAmbienteParaTexto(ret.tpAmb) + " \r\n" +
                  "Versão Aplicativo: " + ret.verAplic + " \r\n" +
                  "Status Código: " + std::to_string(ret.cStat) + " \r\n" +
                  "Status Descrição: " + ret.xMotivo + " \r\n";
  if (ret.retEvento.Count() > 0) {
    const TDateTime dh = ret.retEvento.Items(0)->RetInfEvento.dhRegEvento;
    r += "Recebimento: " + (dh == 0 ? std::string() : DataHoraFormatada(dh, "dd/mm/yyyy hh:nn:ss")) + " \r\n";
  }
  return r;
}

std::string TNFeEnvEvento::PrefixoArquivo() { return std::to_string(idLote); }

}  // namespace vizu
