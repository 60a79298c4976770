// The notes collection: each note's XML stages (generate, sign, validate,
// verify, read back), file names and saving, printing and e-mail through the
// component's linked parts, and the loading of one or more documents from a
// file, stream or text.
#include "webservices/component/VIZuNFeNotasFiscais.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "document/fscNFeW.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/report/VIZuDFeDANFeReport.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeValidarRegras.h"
#include "webservices/messages/VIZuNFeXmlElementos.h"

namespace vizu {

namespace {

constexpr std::string_view kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* kQuebra = "\r\n";

// A Signature element, with or without a namespace prefix ("<Signature",
// "<ds:Signature"): a signed text read from another issuer keeps its
// signature and is not signed again.
bool TemAssinatura(std::string_view xml) {
  if (XmlAssinado(xml)) return true;
  const std::string minusculo = MinusculasASCII(xml);
  for (std::size_t p = minusculo.find(":signature"); p != std::string::npos;
       p = minusculo.find(":signature", p + 1)) {
    const std::size_t fim = p + std::string_view(":signature").size();
    if (fim >= minusculo.size()) break;
    const char seguinte = minusculo[fim];
    if (seguinte != ' ' && seguinte != '>' && seguinte != '\t' && seguinte != '\r' && seguinte != '\n') continue;
    std::size_t inicio = p;
    while (inicio > 0 && minusculo[inicio - 1] != '<' && minusculo[inicio - 1] != '/' &&
           minusculo[inicio - 1] != ' ' && minusculo[inicio - 1] != '>')
      --inicio;
    if (inicio > 0 && minusculo[inicio - 1] == '<') return true;
  }
  return false;
}

// Position of the next closing tag of the element at or after `de`, written
// "</nome>" or with a namespace prefix ("</nfe:nome>"); `fim` receives the
// position after its ">". npos when there is none.
std::size_t ProcurarFechamento(const std::string& texto, std::string_view nome, std::size_t de, std::size_t& fim) {
  const std::string alvo = std::string(nome) + ">";
  for (std::size_t q = texto.find(alvo, de); q != std::string::npos; q = texto.find(alvo, q + 1)) {
    std::size_t i = q;
    if (i > 0 && texto[i - 1] == ':') {
      --i;
      while (i > 0 && (std::isalnum(static_cast<unsigned char>(texto[i - 1])) || texto[i - 1] == '_' ||
                       texto[i - 1] == '-' || texto[i - 1] == '.'))
        --i;
    }
    if (i >= de + 2 && texto[i - 2] == '<' && texto[i - 1] == '/') {
      fim = q + alvo.size();
      return i - 2;
    }
  }
  return std::string::npos;
}

TfscModeloDF ModeloDoCodigo(int modelo) { return modelo == 65 ? moNFCe : moNFe; }

std::string AlertasComoTexto(const ListaDeTextos& alertas) {
  std::string r;
  for (const std::string& a : alertas) r += a + kQuebra;
  return r;
}

// Whether the XML holds the authority's authorisation (a protocol of 100 or
// 150) of the note of key `chave`: an nfeProc, or any document carrying it.
bool GuardaAutorizacao(std::string_view xml, const std::string& chave) {
  if (chave.empty() || xml.find("infProt") == std::string_view::npos) return false;
  for (const std::string& inf : ElementosXml(xml, "infProt")) {
    const std::string cStat = Aparar(ConteudoDaTag(inf, "cStat"));
    if (SomenteDigitos(ConteudoDaTag(inf, "chNFe")) == chave && (cStat == "100" || cStat == "150")) return true;
  }
  return false;
}

// Whether the file `arquivo` holds the authorisation of the note `chave`.
bool ArquivoGuardaAutorizacao(const std::string& arquivo, const std::string& chave) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(arquivo, ec)) return false;
  std::ifstream f(arquivo, std::ios::binary);
  const std::string conteudo{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  return GuardaAutorizacao(conteudo, chave);
}

}  // namespace

// ---- Note ----------------------------------------------------------------------------------

NotaFiscal::NotaFiscal(TNotasFiscais& Collection)
    : FColecao(Collection),
      FNFe(std::make_unique<TNFe>()),
      FNFeW(std::make_unique<TNFeW>(*FNFe)),
      FNFeR(std::make_unique<TNFeR>(*FNFe)),
      FConfiguracoes(&Collection.Configuracoes()) {
  TConfiguracoesNFe& c = *FConfiguracoes;
  TNFe& nfe = *FNFe;
  nfe.Ide.modelo = c.Geral().ModeloDFCodigo();
  nfe.infNFe.Versao = VersaoDFParaNumero(c.Geral().VersaoDF);
  nfe.Ide.tpNF = tnSaida;
  nfe.Ide.indPag = ipVista;
  nfe.Ide.verProc = "VIZuNFe";
  nfe.Ide.tpAmb = c.WebServices().Ambiente;
  nfe.Ide.tpEmis = c.Geral().FormaEmissao();
  if (const TVIZuDFeDANFeReport* danfe = Componente().DANFE()) nfe.Ide.tpImp = danfe->TipoDANFE();
  nfe.Emit.EnderEmit.xPais = "BRASIL";
  nfe.Emit.EnderEmit.cPais = 1058;
  nfe.Emit.EnderEmit.nro = "SEM NUMERO";
  nfe.Dest.EnderDest.xPais = "BRASIL";
  nfe.Dest.EnderDest.cPais = 1058;
}

NotaFiscal::~NotaFiscal() = default;

TVIZuNFe& NotaFiscal::Componente() const { return *FColecao.VIZuNFe(); }

void NotaFiscal::SetXMLOriginal(std::string_view AValue) {
  if (XmlDeclaraUTF8(AValue)) {
    FXMLOriginal = std::string(AValue);
  } else {
    // Bytes that are no UTF-8 are 8-bit text and are converted.
    FXMLOriginal = std::string(kDeclaracaoUTF8) + Utf8ParaTexto(AValue);
  }
  if (TemAssinatura(FXMLOriginal)) {
    FXMLAssinado = FXMLOriginal;
  } else {
    FXMLAssinado.clear();
  }
}

const std::string& NotaFiscal::XMLAssinado() {
  if (FXMLAssinado.empty()) Assinar();
  return FXMLAssinado;
}

int NotaFiscal::cStat() const { return FNFe->procNFe.cStat; }
const std::string& NotaFiscal::Msg() const { return FNFe->procNFe.xMotivo; }
bool NotaFiscal::Confirmada() const { return TVIZuNFe::CstatConfirmada(cStat()); }
bool NotaFiscal::Processada() const { return TVIZuNFe::CstatProcessado(cStat()); }
bool NotaFiscal::Cancelada() const { return TVIZuNFe::CstatCancelada(cStat()); }
std::string NotaFiscal::NumID() const { return SomenteDigitos(FNFe->infNFe.ID); }

void NotaFiscal::PrepararGerador(bool txt) {
  const TConfiguracoesNFe& c = *FConfiguracoes;
  TGeradorOpcoes& g = FNFeW->Gerador.Opcoes;
  g.FormatoAlerta = c.Geral().FormatoAlerta();
  g.RetirarAcentos = c.Geral().RetirarAcentos;
  g.RetirarEspacos = c.Geral().RetirarEspacos;
  g.IdentarXML = c.Geral().IdentarXML;
  TNFeW::TGeradorOpcoes& o = FNFeW->Opcoes;
  o.NormatizarMunicipios = c.Arquivos().NormatizarMunicipios;
  o.PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios;
  o.CamposFatObrigatorios = c.Geral().CamposFatObrigatorios;
  o.ForcarGerarTagRejeicao938 = c.Geral().ForcarGerarTagRejeicao938;
  o.ForcarGerarTagRejeicao906 = c.Geral().ForcarGerarTagRejeicao906;
  o.GerarTXTSimultaneamente = txt;
  // The note is written with its component's time-zone setting, whatever
  // notes of other components on other threads are written with.
  FNFeW->FusoHorario = c.WebServices().TimeZoneConf;
  if (!txt) {
    DefinirFusoHorarioGlobal(c.WebServices().TimeZoneConf);
    FNFeW->IdCSRT = c.RespTec().IdCSRT;
    FNFeW->CSRT = c.RespTec().CSRT;
  }
}

std::string NotaFiscal::GerarXML() { return Gerar(false, true); }

std::string NotaFiscal::GerarTXT() { return Gerar(true, true); }

std::string NotaFiscal::Gerar(bool txt, bool conferirAssinatura) {
  const std::string idAnterior = FNFe->infNFe.ID;
  PrepararGerador(txt);
  FNFeW->GerarXml();  // alerts do not stop generation
  // The writer writes the signature the document holds (one read from a
  // signed file, or of an earlier signing). When the document has changed
  // since, that signature no longer matches: it is left out, so that no
  // text with a broken signature is saved or sent.
  if (conferirAssinatura && !FNFe->signature.DigestValue.empty() &&
      !AssinaturaConfere(FNFeW->Gerador.ArquivoFormatoXML)) {
    FNFe->signature.Clear();
    FNFeW->GerarXml();
  }
  SetXMLOriginal(FNFeW->Gerador.ArquivoFormatoXML);
  if (!FNomeArq.empty() && FNFe->infNFe.ID != idAnterior) {
    const std::string pasta = std::filesystem::path(FNomeArq).parent_path().string();
    FNomeArq = CalcularNomeArquivoCompleto("", pasta);
  }
  FAlertas = AlertasComoTexto(FNFeW->Gerador.ListaDeAlertas);
  return txt ? FNFeW->Gerador.ArquivoFormatoTXT : FXMLOriginal;
}

bool NotaFiscal::AssinaturaConfere(const std::string& xml) {
  if (!TemAssinatura(xml)) return true;
  TVIZuNFe& componente = Componente();
  const std::string elemento = EnvolverComNamespace(xml, "NFe", componente.GetNameSpaceURI());
  if (elemento.empty()) return false;
  std::string erro;
  try {
    return componente.SSL().VerificarAssinatura(elemento, erro, "infNFe");
  } catch (const std::exception&) {
    return false;  // what cannot be checked is not kept
  }
}

void NotaFiscal::Assinar() {
  TVIZuNFe& componente = Componente();
  TNFe& nfe = *FNFe;
  if (!componente.OnAntesDeAssinar()) componente.SSL().ValidarCNPJCertificado(nfe.Emit.CNPJCPF);

  const std::string xml = XmlEmUTF8ComDeclaracao(GerarXML());
  const std::string assinado = componente.SSL().Assinar(xml, "NFe", "infNFe");
  FXMLAssinado = assinado;
  FXMLOriginal = assinado;

  // The signature's values go back into the document.
  nfe.signature.URI = ValorAtributoId(FXMLAssinado, "Reference", "URI");
  nfe.signature.DigestValue = ConteudoDaTag(FXMLAssinado, "DigestValue");
  nfe.signature.SignatureValue = ConteudoDaTag(FXMLAssinado, "SignatureValue");
  nfe.signature.X509Certificate = ConteudoDaTag(FXMLAssinado, "X509Certificate");

  if (nfe.Ide.modelo == 65) {
    const std::string destinatario =
        !Aparar(nfe.Dest.idEstrangeiro).empty() ? Aparar(nfe.Dest.idEstrangeiro) : nfe.Dest.CNPJCPF;
    nfe.infNFeSupl.qrCode = componente.GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, NumID(), destinatario, nfe.Ide.dEmi,
                                                    nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS,
                                                    nfe.signature.DigestValue, nfe.infNFe.Versao);
    if (nfe.infNFe.Versao >= 4) {
      nfe.infNFeSupl.urlChave = componente.GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.Versao);
    }
    // infNFeSupl lies outside the signed infNFe: the signature written back
    // from the document still holds.
    Gerar(false, false);
  }

  const TArquivosConfNFe& arquivos = FConfiguracoes->Arquivos();
  // A note that already carries the authority's protocol came from its
  // authorised document: the bare signed note must not take that file's
  // place, or the protocol would be lost.
  const bool temProtocolo = !Aparar(nfe.procNFe.nProt).empty();
  if (arquivos.Salvar && !arquivos.SalvarApenasNFeProcessadas && !temProtocolo) {
    const std::string nome = FNomeArq.empty() ? CalcularNomeArquivoCompleto() : FNomeArq;
    // Nor over a saved authorised document of this key (a note signed again
    // and resent): that file is the only proof the authority's protocol
    // joins, the new signature's digest is not the authorised one.
    if (!ArquivoGuardaAutorizacao(nome, NumID())) componente.Gravar(nome, FXMLAssinado);
  }
}

bool NotaFiscal::ConferirElementoNFe(const std::function<bool(const std::string&, std::string&)>& conferir,
                                     std::string& erro) const {
  const std::string& xml = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
  const std::string elemento = EnvolverComNamespace(xml, "NFe", Componente().GetNameSpaceURI());
  if (elemento.empty()) {
    erro = "NFe não encontrada no XML";
    return false;
  }
  return conferir(elemento, erro);
}

void NotaFiscal::Validar() {
  TVIZuNFe& componente = Componente();
  const TNFe& nfe = *FNFe;
  bool ok = false;
  const TfscVersaoDF versao = NumeroParaVersaoDF(ok, nfe.infNFe.Versao);
  const TLayOut layout = TVIZuNFe::EhAutorizacao(versao, ModeloDoCodigo(nfe.Ide.modelo), nfe.Ide.cUF)
                             ? LayNfeAutorizacao
                             : LayNfeRecepcao;
  std::string erro;
  const bool valido = ConferirElementoNFe(
      [&](const std::string& elemento, std::string& msg) {
        return componente.SSL().Validar(elemento, componente.GerarNomeArqSchema(layout, nfe.infNFe.Versao), msg);
      },
      erro);
  if (valido) return;
  FErroValidacao = "Falha na validação dos dados da nota: " + std::to_string(nfe.Ide.nNF) + kQuebra + FAlertas;
  FErroValidacaoCompleto = FErroValidacao + kQuebra + erro;
  throw EVIZuNFeException(FConfiguracoes->Geral().ExibirErroSchema ? FErroValidacaoCompleto : FErroValidacao);
}

bool NotaFiscal::VerificarAssinatura() {
  TVIZuNFe& componente = Componente();
  std::string erro;
  const bool valido = ConferirElementoNFe(
      [&](const std::string& elemento, std::string& msg) {
        return componente.SSL().VerificarAssinatura(elemento, msg, "infNFe");
      },
      erro);
  if (!valido) {
    FErroValidacao =
        "Falha na validação da assinatura da nota: " + std::to_string(FNFe->Ide.nNF) + kQuebra + erro;
  }
  return valido;
}

bool NotaFiscal::ValidarRegrasdeNegocios() {
  return ValidarRegrasdeNegociosNFe(*FNFe, *FConfiguracoes, FErroRegrasdeNegocios);
}

bool NotaFiscal::LerXML(std::string_view AXML) {
  SetXMLOriginal(AXML);
  // Texts are UTF-8; bytes that are no valid UTF-8 are read as 8-bit text.
  std::string texto = ConverterEntidadesXml(AXML, TDirecaoEntidades::Decodificar, TCodificacaoOrigem::UTF8);
  texto = SubstituirTodas(texto, " xmlns=\"" + Componente().GetNameSpaceURI() + "\"", "");
  FNFeR->Leitor.Arquivo = std::move(texto);
  FAlertasLeitura.clear();
  FNFeR->LerXml();
  FAlertasLeitura = AlertasComoTexto(FNFeR->ListaDeAlertas);
  return true;
}

// ---- File names and saving -----------------------------------------------------------------

std::string NotaFiscal::NomeArquivoPadrao() const {
  const std::string id = NumID();
  if (id.empty()) throw EVIZuNFeException("ID Inválido. Impossível Salvar XML");
  return id + "-nfe.xml";
}

std::string NotaFiscal::PastaArquivoPadrao() const {
  TArquivosConfNFe& arquivos = FConfiguracoes->Arquivos();
  // Dated by the note's own emission (the clock time of its dhEmi, the
  // issuer's state's), never by the computer's calendar: a note of 22:30 on
  // 31 December in São Paulo belongs to December also where the computer
  // already reads January. Whoever looks for it later (the reprint, the
  // DANFE after the send, the protocol query) finds it by that date.
  const TDateTime data = FNFe->Ide.dEmi;
  return CaminhoComBarra(arquivos.GetPathNFe(data, FNFe->Emit.CNPJCPF, FNFe->Emit.IE, FNFe->Ide.modelo));
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo) {
  if (NomeArquivo.empty()) NomeArquivo = NomeArquivoPadrao();
  if (NomeArquivo.find('/') != std::string::npos) {
    PathArquivo.clear();
  } else if (PathArquivo.empty()) {
    PathArquivo = PastaArquivoPadrao();
  } else {
    PathArquivo = CaminhoComBarra(PathArquivo);
  }
  return PathArquivo + NomeArquivo;
}

bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo) {
  if (FXMLOriginal.empty()) GerarXML();
  FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  // A note without the authorisation never takes the place of the saved
  // authorised document of its key: that file stays as it is.
  const std::string chave = NumID();
  if (!GuardaAutorizacao(FXMLOriginal, chave) && ArquivoGuardaAutorizacao(FNomeArq, chave)) return true;
  return Componente().Gravar(FNomeArq, FXMLOriginal);
}

bool NotaFiscal::GravarTXT(const std::string& NomeArquivo, const std::string& PathArquivo) {
  FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
  const std::string txt = GerarTXT();
  return Componente().Gravar(std::filesystem::path(FNomeArq).replace_extension(".txt").string(), txt);
}

bool NotaFiscal::GravarStream(std::stringstream& AStream) {
  if (FXMLOriginal.empty()) GerarXML();
  AStream.str(FXMLOriginal);
  AStream.clear();
  AStream.seekg(0);
  return true;
}

// ---- Printing and e-mail -------------------------------------------------------------------

void NotaFiscal::ExigirDANFE() const {
  if (!Componente().DANFE()) {
    throw EVIZuNFeException("Componente DA" + ModeloDFParaNome(FConfiguracoes->Geral().ModeloDF()) +
                            " não associado.");
  }
}

void NotaFiscal::Imprimir() {
  ExigirDANFE();
  Componente().DANFE()->ImprimirDANFE(FNFe.get());
}

void NotaFiscal::ImprimirPDF() {
  ExigirDANFE();
  Componente().DANFE()->ImprimirDANFEPDF(FNFe.get());
}

bool NotaFiscal::ImprimirPDF(std::stringstream& AStream) {
  ExigirDANFE();
  AStream.str("");
  AStream.clear();
  Componente().DANFE()->ImprimirDANFEPDF(AStream, FNFe.get());
  return true;
}

void NotaFiscal::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const ListaDeTextos* sMensagem,
                             bool EnviaPDF, const ListaDeTextos* sCC, const ListaDeTextos* Anexos,
                             const ListaDeTextos* sReplyTo) {
  TVIZuNFe& componente = Componente();
  if (!componente.MAIL()) throw EVIZuNFeException("Componente VIZuMail não associado");
  ListaDeTextos anexos;
  if (Anexos) anexos = *Anexos;
  std::stringstream xml;
  GravarStream(xml);
  if (EnviaPDF && componente.DANFE()) {
    componente.DANFE()->ImprimirDANFEPDF(FNFe.get());
    anexos.push_back(componente.DANFE()->ArquivoPDF());
  }
  componente.EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, NumID() + "-nfe.xml", sReplyTo, nullptr);
}

// ---- Collection ----------------------------------------------------------------------------

TNotasFiscais::TNotasFiscais(TVIZuComponent* AOwner) : FVIZuNFe(dynamic_cast<TVIZuNFe*>(AOwner)) {
  if (!FVIZuNFe) throw EVIZuNFeException("AOwner deve ser do tipo TVIZuNFe");
}

TNotasFiscais::~TNotasFiscais() = default;

TConfiguracoesNFe& TNotasFiscais::Configuracoes() const { return FVIZuNFe->Configuracoes(); }

NotaFiscal* TNotasFiscais::Items(int Index) const {
  if (Index < 0 || Index >= Count()) {
    throw EVIZuNFeException("Índice da lista fora dos limites (" + std::to_string(Index) + ")");
  }
  return FItens[static_cast<std::size_t>(Index)].get();
}

void TNotasFiscais::SetItem(int Index, const NotaFiscal&) {
  (void)Items(Index);
  throw EVIZuNFeException("Cannot assign a NotaFiscal to a NotaFiscal");
}

NotaFiscal* TNotasFiscais::Add() { return Insert(Count()); }

NotaFiscal* TNotasFiscais::Insert(int Index) {
  if (Index < 0 || Index > Count()) {
    throw EVIZuNFeException("Índice da lista fora dos limites (" + std::to_string(Index) + ")");
  }
  auto nota = std::make_unique<NotaFiscal>(*this);
  NotaFiscal* p = nota.get();
  FItens.insert(FItens.begin() + Index, std::move(nota));
  return p;
}

void TNotasFiscais::Delete(int Index) {
  (void)Items(Index);
  FItens.erase(FItens.begin() + Index);
}

void TNotasFiscais::GerarNFe() {
  for (const auto& nota : FItens) nota->GerarXML();
}

void TNotasFiscais::Assinar() {
  for (const auto& nota : FItens) nota->Assinar();
}

void TNotasFiscais::Validar() {
  for (const auto& nota : FItens) nota->Validar();
}

bool TNotasFiscais::VerificarAssinatura(std::string& Erros) {
  Erros.clear();
  if (FItens.empty()) {
    Erros = "Nenhuma " + ModeloDFParaNome(Configuracoes().Geral().ModeloDF()) + " carregada";
    return false;
  }
  bool resultado = true;
  for (const auto& nota : FItens) {
    if (!nota->VerificarAssinatura()) {
      resultado = false;
      Erros += nota->ErroValidacao() + kQuebra;
    }
  }
  return resultado;
}

bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros) {
  return ValidarRegrasdeNegociosNotas(
      Count(),
      [this](int i) {
        Items(i)->ValidarRegrasdeNegocios();
        return Items(i)->ErroRegrasdeNegocios();
      },
      Erros);
}

// ---- Loading -------------------------------------------------------------------------------

bool TNotasFiscais::LoadFromString(std::string_view AXMLString, bool AGerarNFe) {
  const std::string resto = XmlDeclaraUTF8(AXMLString) ? XmlUTF8ParaTexto(AXMLString) : std::string(AXMLString);

  // Each closing tag is searched again only once the piece has passed the
  // occurrence found before, so the whole text is read in one pass.
  struct Fechamento {
    std::string_view nome;
    std::size_t posicao = 0;
    std::size_t fim = 0;
    bool buscado = false;
  };
  auto proxima = [&](Fechamento& f, std::size_t de) {
    if (!f.buscado || (f.posicao != std::string::npos && f.posicao < de)) {
      f.posicao = ProcurarFechamento(resto, f.nome, de, f.fim);
      f.buscado = true;
    }
    return f.posicao;
  };
  Fechamento nfe{"NFe"}, nfeProc{"nfeProc"}, procNFe{"procNFe"};

  // A byte-order mark in front (files of other systems) is not part of the
  // first document.
  std::size_t inicio = ComecaCom(resto, "\xEF\xBB\xBF") ? 3 : 0;
  while (true) {
    while (inicio < resto.size() && static_cast<unsigned char>(resto[inicio]) <= ' ') ++inicio;
    if (proxima(nfe, inicio) == std::string::npos) break;
    std::size_t fim = nfe.fim;
    if (proxima(nfeProc, inicio) != std::string::npos) {
      fim = nfeProc.fim;
    } else if (proxima(procNFe, inicio) != std::string::npos) {
      fim = procNFe.fim;
    }
    const std::string_view peca = std::string_view(resto).substr(inicio, fim - inicio);
    inicio = fim;

    // A document that fails to read leaves no half-filled note behind.
    NotaFiscal* nota = Add();
    try {
      nota->LerXML(peca);
      if (AGerarNFe) nota->GerarXML();
    } catch (...) {
      Delete(Count() - 1);
      throw;
    }
  }
  return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe) {
  std::ifstream arquivo(CaminhoArquivo, std::ios::binary);
  if (!arquivo) throw EVIZuNFeException("Arquivo não encontrado: " + CaminhoArquivo);
  std::string bytes((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
  if (arquivo.bad()) throw EVIZuNFeException("Falha ao ler o arquivo: " + CaminhoArquivo);
  // A file without a declaration is read as UTF-8.
  if (DeclaracaoXml(bytes).empty()) bytes = std::string(kDeclaracaoUTF8) + bytes;
  const int antes = Count();
  if (!LoadFromString(bytes, AGerarNFe)) return false;
  for (int i = antes; i < Count(); ++i) Items(i)->SetNomeArq(CaminhoArquivo);
  return true;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFe) {
  AStream.clear();
  AStream.seekg(0);
  const std::string bytes((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
  return LoadFromString(bytes, AGerarNFe);
}

// ---- Saving --------------------------------------------------------------------------------

bool TNotasFiscais::GravarXML(const std::string& APathNomeArquivo) {
  std::string pasta;
  std::string nome;
  if (!APathNomeArquivo.empty()) {
    const std::filesystem::path caminho(APathNomeArquivo);
    pasta = caminho.parent_path().string();
    nome = caminho.filename().string();
  }
  for (const auto& nota : FItens) {
    if (!nota->GravarXML(nome, pasta)) return false;
  }
  return true;
}

bool TNotasFiscais::GravarTXT(const std::string& APathNomeArquivo) {
  ListaDeTextos linhas;
  for (const auto& nota : FItens) {
    std::string txt = nota->GerarTXT();
    if (!txt.empty()) linhas.push_back(std::move(txt));
  }
  if (FItens.empty()) return false;
  std::string texto = "NOTA FISCAL|" + std::to_string(Count()) + kQuebra;
  for (const std::string& l : linhas) texto += l + kQuebra;
  const std::string destino = APathNomeArquivo.empty()
                                  ? CaminhoComBarra(Configuracoes().Arquivos().PathSalvar()) + "NFe.TXT"
                                  : APathNomeArquivo;
  return FVIZuNFe->Gravar(destino, texto);
}

// ---- Printing ------------------------------------------------------------------------------

void TNotasFiscais::Imprimir() { FVIZuNFe->DANFEAssociado().ImprimirDANFE(nullptr); }
void TNotasFiscais::ImprimirCancelado() { FVIZuNFe->DANFEAssociado().ImprimirDANFECancelado(nullptr); }
void TNotasFiscais::ImprimirResumido() { FVIZuNFe->DANFEAssociado().ImprimirDANFEResumido(nullptr); }
void TNotasFiscais::ImprimirPDF() { FVIZuNFe->DANFEAssociado().ImprimirDANFEPDF(nullptr); }
void TNotasFiscais::ImprimirPDF(std::ostream& AStream) {
  FVIZuNFe->DANFEAssociado().ImprimirDANFEPDF(AStream, nullptr);
}
void TNotasFiscais::ImprimirResumidoPDF() { FVIZuNFe->DANFEAssociado().ImprimirDANFEResumidoPDF(nullptr); }
void TNotasFiscais::ImprimirResumidoPDF(std::ostream& AStream) {
  FVIZuNFe->DANFEAssociado().ImprimirDANFEResumidoPDF(AStream, nullptr);
}

}  // namespace vizu
