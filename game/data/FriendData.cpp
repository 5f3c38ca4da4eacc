/*
 * Copies a server friend record field by field, so the element does not depend on the message
 * afterwards; SentInvitation keeps its default, false.
 */
#include "game/data/FriendData.h"

#include "protocol/social.pb.h"

namespace skarn {

FriendData::FriendData(const proto::FriendRes& r)
    : Uid(r.uid()), Name(r.name()), Level(r.level()), ClubName(r.clubname()), Like(r.like()), Status(r.status()),
      Time(r.time()), Locale(r.locale()), RbPoints(r.rbpoints()), Avatar(r.avatar()), Pic(r.pic()),
      IsSendGiftToday(r.issendgifttoday()) {}

} // namespace skarn
