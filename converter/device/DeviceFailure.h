// Why a device stream did not start or stopped converting, as the user reads it: the device
// layer's refusal of the login or the stream, or a device that sent nothing.
#pragma once

class DeviceStreamSession;
class QString;

// The reason's text in the current language; empty when the session knows of none.
QString DeviceFailureReason(const DeviceStreamSession& session);
