// Whether a reply answers the frame it is taken for.
//
// The equipment's reply mirrors the request in its head: the start mark ">",
// the device's address, "/" and the mnemonic up to its "_". A reply whose
// head names another device or another mnemonic is the answer to something
// else (a late reply, another device on the line) or line noise; decoding it
// as the answer would put another device's values, or noise, into the
// fields and false faults into the log. Such a reply counts as no answer.
//
// Lenient where equipment may differ in form: characters before the head
// (noise, an echo) are passed over, the start mark may be lost at the line
// turn-around (the address, "/" and the mnemonic still name the request),
// the address may carry leading zeros, the mnemonic may differ in case, a
// head may leave the address out (">" mnemonic "_"; without the start mark
// too little is left to tell). A head after "<" is a frame, our own heard
// back, and never the answer. An address command may be answered from the
// new address.
// A poll's error answer without any head (a "?" and no ">.../..._") is
// taken as well: no poll decoder takes anything from a "?" reply but an
// option's absence, so it cannot put noise into the fields.
#pragma once

#include <cstddef>
#include <string_view>

namespace trv {

struct ReplyHeadVerdict {
  bool answers = false;
  std::size_t headStart = 0;  // where the reply's head (its ">", or its address) begins
};

// reply: the collected text up to its "]"; sentFrame: the frame as sent
// ("<", address, "/", mnemonic, argument, carriage return). A frame that is
// not of that form (a raw line) cannot be checked: any reply answers it.
// command: the frame is an operator's command, whose answer must carry its head.
ReplyHeadVerdict CheckReplyHead(std::string_view reply, std::string_view sentFrame, bool command = false);

}  // namespace trv
