import { Check } from 'lucide-react';
import { Button } from '@/ui';
import { kCartInput } from './cart-field';
import { usePOS } from '../pos-context';

/** Phone (looked up as typed) and guest name, with the found customer's loyalty under them. */
export function CustomerFields() {
  const pos = usePOS();
  const profile = pos.customerProfile;
  return (
    <>
      <div className="grid grid-cols-2 gap-2">
        <div className="relative">
          <input
            className={kCartInput}
            placeholder="Phone (Auto-Lookup)"
            aria-label="Phone (Auto-Lookup)"
            value={pos.customerPhone}
            onChange={(e) => void pos.lookupCustomer(e.target.value)}
          />
          {profile && (
            <Check
              className="absolute top-2 right-2 size-4 text-emerald-600"
              aria-label="Customer found"
            />
          )}
        </div>
        <input
          className={kCartInput}
          placeholder="Guest Name"
          aria-label="Guest Name"
          value={pos.customerName}
          onChange={(e) => pos.setCustomerName(e.target.value)}
        />
      </div>
      <LoyaltyStrip />
    </>
  );
}

/** The found customer's tier, points, spend and allergens, and the two loyalty discounts. */
function LoyaltyStrip() {
  const pos = usePOS();
  const profile = pos.customerProfile;
  if (!profile) return null;
  return (
    <div className="flex flex-wrap items-center gap-2 rounded-md bg-muted p-2 text-xs">
      <span className="rounded-full bg-amber-500/20 px-2 font-semibold">
        {profile.tier_name} Tier
      </span>
      <span>{profile.loyalty_points ?? 0} Pts</span>
      {(profile.lifetime_spend ?? 0) > 0 && (
        <span>Spend: ₹{(profile.lifetime_spend ?? 0).toFixed(0)}</span>
      )}
      {(profile.allergens?.length ?? 0) > 0 && (
        <span className="text-destructive">Allergens: {profile.allergens?.join(', ')}</span>
      )}
      {(profile.tier_discount_percent ?? 0) > 0 && (
        <Button
          variant="outline"
          size="inline"
          className="px-1.5 text-xs"
          onClick={pos.applyLoyaltyTierDiscount}
        >
          Apply {profile.tier_discount_percent}% Tier Disc
        </Button>
      )}
      {(profile.loyalty_points ?? 0) > 0 && (
        <Button
          variant="outline"
          size="inline"
          className="px-1.5 text-xs"
          onClick={() => pos.applyLoyaltyPointsRedeem(profile.loyalty_points ?? 0)}
        >
          Redeem {profile.loyalty_points} Pts (₹{profile.loyalty_points})
        </Button>
      )}
    </div>
  );
}
