// Ed25519 keys made with `openssl genpkey -algorithm ed25519` for the tests
// of signed read reports: the lab's key pair and another lab's public key.
#pragma once

namespace qb::test {

inline constexpr char kLabKey[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEIF6rzUS3VNYxkI4TcA+FdeymNkE0BAFVQQ25ztnnqJl4\n"
    "-----END PRIVATE KEY-----\n";
inline constexpr char kLabPublicKey[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEAOWnNUCkU8aLrm3FS79apLPHHEnX7F6k9HZDo4EqATWI=\n"
    "-----END PUBLIC KEY-----\n";
inline constexpr char kOtherPublicKey[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MCowBQYDK2VwAyEA5F2G+u8mZ82lU2NxAaZx12/9ppg+u0Jp+aEPY1qdfOA=\n"
    "-----END PUBLIC KEY-----\n";

}  // namespace qb::test
