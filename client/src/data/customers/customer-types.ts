/** A guest of the business, with their loyalty standing. */
export interface Customer {
  id: number;
  name: string;
  phone: string;
  email?: string;
  tier_name: string;
  tier_discount_percent: number;
  loyalty_points: number;
  points_monetary_value: number;
  lifetime_spend: number;
  total_orders: number;
  tags: string[];
  allergens: string[];
  date_of_birth?: string;
  anniversary_date?: string;
}

export interface CustomerLoyalty {
  current_points: number;
  history: unknown[];
}
