// Temporary empty group writers, so that the writer links while their
// groups are being written. Each one is removed from here when its real
// definition lands in its own source file.
#include "document/fscNFeW.h"

namespace vizu {

void TNFeW::GerarImposto(int /*i*/) {}
void TNFeW::GerarIPI(int /*i*/) {}
void TNFeW::GerarII(int /*i*/) {}
void TNFeW::GerarPIS(int /*i*/) {}
void TNFeW::GerarPISST(int /*i*/) {}
void TNFeW::GerarCOFINS(int /*i*/) {}
void TNFeW::GerarCOFINSST(int /*i*/) {}
void TNFeW::GerarISSQN(int /*i*/) {}
void TNFeW::GerarICMSUFDest(int /*i*/) {}
void TNFeW::GerarImpostoDevol(int /*i*/) {}
void TNFeW::GerarICMS(int /*i*/) {}
std::string TNFeW::SufixoGrupoICMS(TfscCSTIcms /*CST*/) const { return {}; }
bool TNFeW::ForcarTagRejeicao938() const { return false; }
bool TNFeW::ForcarTagRejeicao906() const { return false; }

}  // namespace vizu
