// The DANFE printer with built-in forms: form by type, one job over many
// notes, PDF files named by key (or by NomeDocumento), and the event and
// voiding reports of the linked NF-e component.
#include "danfe/VIZuNFeDANFeRLClass.h"

#include <sstream>

#include "danfe/VIZuNFeDAInutRL.h"
#include "danfe/VIZuNFeDANFeEventoRL.h"
#include "danfe/VIZuNFeDANFeRL.h"
#include "danfe/VIZuNFeDANFeRLPaisagem.h"
#include "danfe/VIZuNFeDANFeRLRetrato.h"
#include "danfe/VIZuNFeDANFeRLSimplificado.h"
#include "danfe/VIZuRelatorio.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {

namespace {

// Landscape and simplified types get their own forms. Any other type, including portrait, falls to
// the portrait form.
TfrlDANFeRL::TFabrica FormularioPorTipo(TfscTipoImpressao tipo) {
  switch (tipo) {
    case tiPaisagem:
      return [] { return std::unique_ptr<TfrlDANFeRL>(new TfrlDANFeRLPaisagem()); };
    case tiSimplificado:
      return [] { return std::unique_ptr<TfrlDANFeRL>(new TfrlDANFeRLSimplificado()); };
    default:
      return [] { return std::unique_ptr<TfrlDANFeRL>(new TfrlDANFeRLRetrato()); };
  }
}

// The documents to print: the one given, or every note's in order.
std::vector<const TNFe*> Documentos(const TVIZuNFeDANFeRL& danfe, const TNFe* ANFe) {
  // If a note is given, only that note is printed. With no note, every note of the linked
  // component is listed in order. With neither a note nor a component, the list is empty and the
  // print paths do nothing.
  std::vector<const TNFe*> lista;
  if (ANFe) {
    lista.push_back(ANFe);
  } else if (TVIZuNFe* nfe = danfe.NFeComponente()) {
    for (int i = 0; i < nfe->NotasFiscais().Count(); ++i) {
      lista.push_back(&nfe->NotasFiscais().Items(i)->NFe());
    }
  }
  return lista;
}

TVIZuNFe& ComponenteNFe(const TVIZuNFeDANFeRL& danfe) {
  TVIZuNFe* nfe = danfe.NFeComponente();
  // The event and voiding reports need the component, so a missing link raises instead of printing
  // nothing.
  if (!nfe) throw EVIZuNFeException("Componente NF-e não associado ao DANFE.");
  return *nfe;
}

// The note an event belongs to: the first whose key digits are the event's.
const TNFe* NotaDoEvento(const TVIZuNFe& componente, const TInfEventoCollectionItem& evento) {
  // Only the first note whose key matches is returned. When no note matches, the result is null
  // and the event prints without issuer or recipient.
  for (int i = 0; i < componente.NotasFiscais().Count(); ++i) {
    const TNFe& nfe = componente.NotasFiscais().Items(i)->NFe();
    if (EhNotaDoEvento(nfe, evento.InfEvento)) return &nfe;
  }
  return nullptr;
}

// The PDF file of one of `quantos` documents: the given name, or with
// several documents the given name followed by the document's digits, so
// that no document's PDF replaces another's; without a given name, the
// default one in the PDF folder.
std::string ArquivoDoDocumento(TVIZuNFeDANFeRL& danfe, const std::string& digitos,
                               const std::string& sufixoPadrao, std::size_t quantos) {
  // With a single document, the given name is used as is. With several, the digits are inserted
  // before the extension; for instance, if the split gives base "danfe" with extension ".pdf",
  // digits 123 give "danfe-123.pdf". A name without an extension gets ".pdf".
  std::string nome = danfe.NomeDocumento();
  if (quantos > 1 && !nome.empty()) {
    std::string pasta, base, extensao;
    DividirNomeArquivo(nome, &pasta, &base, &extensao);
    nome = pasta + base + "-" + digitos + (extensao.empty() ? ".pdf" : extensao);
  }
  // The default name is the digits plus the suffix. MontarNomeArquivo receives the PDF folder,
  // that default and the given name.
  return MontarNomeArquivo(danfe.PathPDF(), digitos + sufixoPadrao, nome, ".pdf");
}

// Names are separated by CRLF with no trailing separator, so a single name stays unchanged.
std::string JuntarCRLF(const std::vector<std::string>& nomes) {
  std::string s;
  for (const auto& n : nomes) {
    if (!s.empty()) s += "\r\n";
    s += n;
  }
  return s;
}

}  // namespace

TVIZuNFeDANFeRL::TVIZuNFeDANFeRL(TVIZuComponent* AOwner)
    : TVIZuNFeDANFEClass(AOwner), FFonte(std::make_unique<TFonte>(this)) {}

TVIZuNFeDANFeRL::~TVIZuNFeDANFeRL() = default;

void TVIZuNFeDANFeRL::SetTipoDANFE(TfscTipoImpressao AValue) {
  TVIZuNFeDANFEClass::SetTipoDANFE(AValue);
  // Choosing portrait switches EAN off. SetExibeEAN keeps it off for as long as the type is
  // portrait.
  if (AValue == tiRetrato) FExibeEAN = false;
}

void TVIZuNFeDANFeRL::SetExibeEAN(bool AValue) {
  FExibeEAN = TipoDANFE() == tiRetrato ? false : AValue;
}

// With preview on, a Visualizacao callback takes precedence over the built-in preview. With
// preview off, an Impressao callback takes precedence over printing to Impressora with the
// MostraSetup dialog choice.
void TVIZuNFeDANFeRL::Enviar(const relatorio::TTrabalhoRelatorio& trabalho) const {
  if (MostraPreview) {
    if (Visualizacao) {
      Visualizacao(trabalho);
    } else {
      trabalho.Visualizar();
    }
  } else if (Impressao) {
    Impressao(trabalho);
  } else {
    trabalho.Imprimir(Impressora, MostraSetup);
  }
}

void TVIZuNFeDANFeRL::ImprimirDANFE(const TNFe* ANFe) {
  TfrlDANFeRL::Imprimir(FormularioPorTipo(TipoDANFE()), *this, Documentos(*this, ANFe));
}

void TVIZuNFeDANFeRL::ImprimirDANFECancelado(const TNFe* ANFe) {
  // The flag must not outlive this print, whatever happens in it.
  Cancelada = true;
  try {
    ImprimirDANFE(ANFe);
  } catch (...) {
    Cancelada = false;
    throw;
  }
  Cancelada = false;
}

void TVIZuNFeDANFeRL::ImprimirDANFEPDF(const TNFe* ANFe) {
  // ArquivoPDF is cleared first. It is then reset after each file is written, so if a later note
  // throws, it lists only the PDFs already written.
  SetArquivoPDF("");
  const std::vector<const TNFe*> docs = Documentos(*this, ANFe);
  const auto fabrica = FormularioPorTipo(TipoDANFE());
  std::vector<std::string> arquivos;
  for (const TNFe* nfe : docs) {
    const std::string arquivo =
        ArquivoDoDocumento(*this, SomenteDigitos(nfe->infNFe.ID), "-nfe.pdf", docs.size());
    TfrlDANFeRL::SalvarPDF(fabrica, *this, *nfe, arquivo);
    arquivos.push_back(arquivo);
    SetArquivoPDF(JuntarCRLF(arquivos));
  }
}

void TVIZuNFeDANFeRL::ImprimirDANFEPDF(std::ostream& AStream, const TNFe* ANFe) {
  // The stream is checked before any form is built.
  if (!AStream.good()) throw EVIZuNFeException("AStream precisa estar definido");
  const auto fabrica = FormularioPorTipo(TipoDANFE());
  const std::vector<const TNFe*> docs = Documentos(*this, ANFe);
  // Only the last note's PDF stays in the stream, as when it is emptied
  // before each note: the others are made into a scratch stream.
  for (std::size_t i = 0; i < docs.size(); ++i) {
    // Every note except the last is still built and written to a discarded stream. Any exception
    // these notes raise still propagates.
    if (i + 1 < docs.size()) {
      std::ostringstream descartado;
      TfrlDANFeRL::SalvarPDF(fabrica, *this, *docs[i], descartado);
    } else {
      TfrlDANFeRL::SalvarPDF(fabrica, *this, *docs[i], AStream);
    }
  }
}

void TVIZuNFeDANFeRL::ImprimirEVENTO(const TNFe* ANFe) {
  TVIZuNFe& componente = ComponenteNFe(*this);
  auto& eventos = componente.EventoNFe().Evento;
  for (int i = 0; i < eventos.Count(); ++i) {
    const TInfEventoCollectionItem& ev = *eventos.Items(i);
    const TNFe* nota = ANFe;
    // An explicit note is used for every event. Otherwise each event looks up its own note, and
    // stays with none when the component holds no notes.
    if (!ANFe && componente.NotasFiscais().Count() > 0) nota = NotaDoEvento(componente, ev);
    TfrlDANFeEventoRL::Imprimir(*this, ev, nota);
  }
}

void TVIZuNFeDANFeRL::ImprimirEVENTOPDF(const TNFe* ANFe) {
  SetArquivoPDF("");
  TVIZuNFe& componente = ComponenteNFe(*this);
  auto& eventos = componente.EventoNFe().Evento;
  std::vector<std::string> arquivos;
  for (int i = 0; i < eventos.Count(); ++i) {
    const TInfEventoCollectionItem& ev = *eventos.Items(i);
    const TNFe* nota = ANFe;
    if (!ANFe && componente.NotasFiscais().Count() > 0) nota = NotaDoEvento(componente, ev);
    // The event count decides whether the file name gets the event's id digits. A single event
    // uses the given name unchanged.
    const std::string arquivo = ArquivoDoDocumento(*this, SomenteDigitos(ev.InfEvento.id),
                                                   "-procEventoNFe.pdf", eventos.Count());
    TfrlDANFeEventoRL::SalvarPDF(*this, ev, arquivo, nota);
    arquivos.push_back(arquivo);
    SetArquivoPDF(JuntarCRLF(arquivos));
  }
}

void TVIZuNFeDANFeRL::ImprimirEVENTOPDF(std::ostream& AStream, const TNFe* ANFe) {
  TVIZuNFe& componente = ComponenteNFe(*this);
  auto& eventos = componente.EventoNFe().Evento;
  // Without a note, every event's PDF is written into the same stream, one after another. Each PDF
  // carries its matching note or none.
  if (!ANFe) {
    for (int i = 0; i < eventos.Count(); ++i) {
      const TInfEventoCollectionItem& ev = *eventos.Items(i);
      TfrlDANFeEventoRL::SalvarPDF(*this, ev, AStream, NotaDoEvento(componente, ev));
    }
    return;
  }
  // Only the first event whose key digits match the note is written, and the call returns there.
  const std::string chave = SomenteDigitos(ANFe->infNFe.ID);
  for (int i = 0; i < eventos.Count(); ++i) {
    const TInfEventoCollectionItem& ev = *eventos.Items(i);
    if (SomenteDigitos(ev.InfEvento.chNFe) == chave) {
      TfrlDANFeEventoRL::SalvarPDF(*this, ev, AStream, ANFe);
      return;
    }
  }
  // When no event matches, the first event is written without a note. With no events at all, the
  // stream is left untouched.
  if (eventos.Count() > 0) TfrlDANFeEventoRL::SalvarPDF(*this, *eventos.Items(0), AStream, nullptr);
}

void TVIZuNFeDANFeRL::ImprimirINUTILIZACAO(const TNFe* ANFe) {
  TfrmNFeDAInutRL::Imprimir(*this, ComponenteNFe(*this).InutNFe(), ANFe);
}

void TVIZuNFeDANFeRL::ImprimirINUTILIZACAOPDF(const TNFe* ANFe) {
  TinutNFe& inut = ComponenteNFe(*this).InutNFe();
  // A voiding report is a single file, named from the id digits unless NomeDocumento gives a name.
  const std::string arquivo = MontarNomeArquivo(
      PathPDF(), SomenteDigitos(inut.ID) + "-procInutNFe.pdf", NomeDocumento(), ".pdf");
  SetArquivoPDF(arquivo);
  TfrmNFeDAInutRL::SalvarPDF(*this, inut, arquivo, ANFe);
}

void TVIZuNFeDANFeRL::ImprimirINUTILIZACAOPDF(std::ostream& AStream, const TNFe* ANFe) {
  TfrmNFeDAInutRL::SalvarPDF(*this, ComponenteNFe(*this).InutNFe(), AStream, ANFe);
}

}  // namespace vizu
