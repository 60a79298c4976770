/*
 * Out-of-line code of the base classes: the throwing helpers the object list calls on misuse, the
 * HTTP header list's splitting and lookup, and the component's mutual free-notification links,
 * undone on both sides at destruction.
 */
#include "foundation/base/VIZuBase.h"

#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace detalhe {

void ErroIndiceLista(int indice, int quantidade) {
  throw std::out_of_range("Argument out of range (" + std::to_string(indice) + " de " +
                          std::to_string(quantidade) + ")");
}

void ErroListaNaoOrdenada() {
  throw std::runtime_error("Lista de Objetos não foi ordenada por chamada ao método \"Sort\"");
}

void ErroPosseDupla() {
  throw std::logic_error("O objeto já pertence a esta lista");
}

void ErroCopiaRecusada() {
  throw std::logic_error("Lista com posse de objetos não pode copiar objetos deste tipo");
}

void ErroListaSemPosse() {
  throw std::logic_error("Lista sem posse de objetos não pode assumir um objeto");
}

}  // namespace detalhe

// ---- THttpHeader -------------------------------------------------------------

const std::string& THttpHeader::Strings(int Index) const {
  if (Index < 0 || Index >= Count()) detalhe::ErroIndiceLista(Index, Count());
  return fLinhas[static_cast<std::size_t>(Index)];
}

// Appends even when a line of the same name exists; AddHeader is the call that replaces.
int THttpHeader::Add(std::string_view linha) {
  fLinhas.emplace_back(linha);
  return Count() - 1;
}

std::string THttpHeader::Text() const {
  std::string r;
  for (const auto& l : fLinhas) {
    r += l;
    r += "\r\n";
  }
  return r;
}

void THttpHeader::SetText(std::string_view texto) {
  fLinhas.clear();
  std::size_t i = 0;
  while (i < texto.size()) {
    // A CR directly followed by LF counts as one break, so "a\r\nb" gives two lines but "a\n\rb"
    // gives three, the middle one empty; a final break adds nothing because the loop stops at the
    // end.
    std::size_t fim = texto.find_first_of("\r\n", i);
    if (fim == std::string_view::npos) {
      fLinhas.emplace_back(texto.substr(i));
      break;
    }
    fLinhas.emplace_back(texto.substr(i, fim - i));
    i = fim + 1;
    if (texto[fim] == '\r' && i < texto.size() && texto[i] == '\n') ++i;
  }
}

int THttpHeader::GetHeaderIndex(std::string_view AHeader) const {
  // A line matches when its whole field name is AHeader: a bare prefix test
  // would let "Accept" pick "Accept-Encoding". Field names are compared
  // without case, as HTTP defines them (servers may send them lower-cased).
  std::string_view nome = AHeader;
  // The trailing colon is dropped so "Content-Type" and "Content-Type:" find the same line.
  if (!nome.empty() && nome.back() == ':') nome.remove_suffix(1);
  for (std::size_t i = 0; i < fLinhas.size(); ++i) {
    std::string_view linha = fLinhas[i];
    std::size_t p = linha.find(':');
    if (p == std::string_view::npos) continue;
    if (IgualSemCaixa(Aparar(linha.substr(0, p)), nome)) return static_cast<int>(i);
  }
  return -1;
}

std::string THttpHeader::GetHeaderValue(std::string_view AHeader) const {
  return GetHeaderValue(GetHeaderIndex(AHeader));
}

std::string THttpHeader::GetHeaderValue(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return {};
  const std::string& linha = fLinhas[static_cast<std::size_t>(AIndex)];
  std::size_t p = linha.find(':');
  if (p == std::string::npos) return {};
  // Only the first colon splits, so a value such as "host:8080" keeps its own colon.
  return Aparar(std::string_view(linha).substr(p + 1));
}

int THttpHeader::AddHeader(std::string_view AHeader, std::string_view AValue) {
  std::string linha(AHeader);
  linha += ": ";
  linha += AValue;
  // Matching ignores case, so an existing line is overwritten with the new spelling rather than
  // duplicated.
  int i = GetHeaderIndex(AHeader);
  if (i < 0) return Add(linha);
  fLinhas[static_cast<std::size_t>(i)] = std::move(linha);
  return i;
}

// ---- TVIZuComponent ----------------------------------------------------------

std::string TVIZuComponent::AboutVIZu() const {
  return "VIZu NF-e";
}

TVIZuComponent::~TVIZuComponent() {
  // Taken out first so that a component unlinking in its Notification does
  // not change the set being walked.
  auto notificados = std::move(fNotificados);
  // A moved-from set is valid but in an unspecified state, so it is emptied explicitly.
  fNotificados.clear();
  for (TVIZuComponent* c : notificados) {
    // The partner forgets this component before being told, so its own later destruction never
    // notifies a pointer that is gone.
    c->fNotificados.erase(this);
    c->Notification(this, TOperation::opRemove);
  }
}

void TVIZuComponent::FreeNotification(TVIZuComponent* AComponent) {
  // Null and self are ignored; both sets get the link, making it mutual, and a repeated request
  // adds nothing.
  if (!AComponent || AComponent == this) return;
  fNotificados.insert(AComponent);
  AComponent->fNotificados.insert(this);
}

void TVIZuComponent::RemoveFreeNotification(TVIZuComponent* AComponent) {
  if (!AComponent) return;
  // Either side may end the link; erasing a pointer that is not present does nothing.
  fNotificados.erase(AComponent);
  AComponent->fNotificados.erase(this);
}

}  // namespace vizu
